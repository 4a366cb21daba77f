// Which files the start-up reads as settings, and which names the command line gives it.
#include "app/appstate.h"
#include "app/programsettings.h"
#include "program/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs `work` in a child process so that a read that never ends (or eats all memory) fails
// the test instead of stalling it: the child is stopped after `seconds` or once it has taken
// 256 MiB more address space. Gives the child's exit code when it ended by itself.
std::optional<int> ExitCodeWithin(const std::function<int()>& work, unsigned seconds)
{
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages > 0) {
            const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
            const rlimit limit{cap, cap};
            setrlimit(RLIMIT_AS, &limit);
        }
        alarm(seconds);
        _exit(work());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

// The interface kind a settings file gives, read in a child process; 0 is the default.
std::optional<int> InterfaceKindFrom(const QString& path)
{
    return ExitCodeWithin(
        [&] {
            ProgramSettings s;
            LoadSettingsFile(path, s);
            return int(s.InterfaceKind);
        },
        5);
}

} // namespace

TEST(SettingsFileSource, OnlyRegularFilesOfSaneSizeAreRead)
{
    QTemporaryDir dir;
    const QByteArray line("Interface=3\r\n");
    WriteText(dir.filePath("plain.ini"), line);
    ASSERT_TRUE(QFile::link(dir.filePath("plain.ini"), dir.filePath("link.ini")));
    // The limit is 1 MiB: a file of exactly that size is read, one byte more is not.
    WriteText(dir.filePath("limit.ini"), line + QByteArray((1 << 20) - line.size(), ' '));
    WriteText(dir.filePath("over.ini"), line + QByteArray((1 << 20) - line.size() + 1, ' '));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.ini")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));

    struct Case {
        QString path;
        int interfaceKind;
    };
    const Case cases[] = {
        {dir.filePath("plain.ini"), 3},
        {dir.filePath("link.ini"), 3},
        {dir.filePath("limit.ini"), 3},
        {dir.filePath("over.ini"), 0},
        {dir.filePath("missing.ini"), 0},
        {dir.filePath("folder.ini"), 0},
        {dir.filePath("pipe.ini"), 0}, // no writer: opening it the ordinary way waits for good
        {"/dev/zero", 0},              // never ends
    };
    for (const Case& c : cases) {
        const std::optional<int> kind = InterfaceKindFrom(c.path);
        ASSERT_TRUE(kind.has_value()) << c.path.toStdString() << ": the read did not end";
        EXPECT_EQ(*kind, c.interfaceKind) << c.path.toStdString();
    }
}

TEST(SettingsFileSource, StartupTakesShellArgumentsAsTheyAre)
{
    QTemporaryDir dir;
    const QString trailing = dir.filePath("trail.ini ");
    const QString quoted = dir.filePath("sp \"q\".ini");
    WriteText(trailing, "Interface=3\r\n");
    WriteText(quoted, "Interface=4\r\n");
    WriteText(dir.filePath("trail.ini"), "Interface=5\r\n"); // the name without the space

    const QString fallback = dir.filePath("absent/Veltrim.ini");
    struct Case {
        QStringList arguments;
        QString path;
        int interfaceKind;
    };
    const Case cases[] = {
        {{trailing}, trailing, 3},
        {{quoted}, quoted, 4},
        {{trailing, quoted, ""}, quoted, 4},
        {{}, fallback, 0},
    };
    for (const Case& c : cases) {
        AppState st;
        Startup::PrepareSettingsFromArguments(st, c.arguments, fallback);
        EXPECT_EQ(st.settings.SettingsFilePath, c.path);
        EXPECT_EQ(st.settings.InterfaceKind, c.interfaceKind) << c.path.toStdString();
    }
}
