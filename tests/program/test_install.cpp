/*
 * Installs the whole build into a temporary DESTDIR with cmake --install before every test, then
 * uses the installed tree as a package user would. The fixture's in() maps install-relative paths
 * under the prefix, and each test relies on SetUp having passed. One test checks that the expected
 * files exist and that --version answers without a display; one validates the desktop entry and
 * renders the man pages; one runs the installed veltrim in macro mode against a ReaderSimulator
 * listening in this process.
 */
#include "programrun.h"

#include "readersimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// `cmake --install` of this build into the test's own folder (DESTDIR), then the installed
// tree is used the way a user of the package would.
struct InstalledTree : ::testing::Test {
    // The temporary folder and everything installed into it is removed when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString root;   // DESTDIR
    QString prefix; // DESTDIR + the configured prefix

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("root"));
        // The configured prefix is appended to root as it is, so it has to begin with a slash for
        // the joined path to be right.
        prefix = root + QStringLiteral(VELTRIM_INSTALL_PREFIX);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root);
        // Installation gets 120 seconds rather than RunProgram's default of 60.
        const ProgramRun r = RunProgram(QStringLiteral(VELTRIM_CMAKE_COMMAND),
                                        {QStringLiteral("--install"), QStringLiteral(VELTRIM_BUILD_DIR)}, env, 120000);
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }

    // For example, in("bin/veltrim") gives prefix + "/bin/veltrim".
    QString in(const char* path) const { return prefix + u'/' + QString::fromLatin1(path); }
};

} // namespace

TEST_F(InstalledTree, PutsEveryPieceWhereLinuxLooksForIt)
{
    for (const char* path :
         {"bin/Veltrim", "bin/veltrim", "bin/Statwright", "bin/statwright", "bin/readersim", "include/portscout.h",
          "share/applications/veltrim.desktop", "share/icons/hicolor/scalable/apps/veltrim.svg",
          "share/man/man1/veltrim.1", "share/man/man1/statwright.1", "share/man/man1/readersim.1"})
        EXPECT_TRUE(QFileInfo::exists(in(path))) << path;
    // The library directory's name can differ between systems, so any lib* directory under the
    // prefix that holds libPortscout.so passes.
    const QStringList libs = QDir(prefix).entryList({QStringLiteral("lib*")}, QDir::Dirs);
    bool library = false;
    for (const QString& lib : libs)
        library = library || QFileInfo::exists(prefix + u'/' + lib + QStringLiteral("/libPortscout.so"));
    EXPECT_TRUE(library) << libs.join(u',').toStdString();

    const ProgramRun version = RunProgram(in("bin/veltrim"), {QStringLiteral("--version")}, WithoutDisplay());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("Veltrim " VELTRIM_VERSION "\n"));
}

TEST_F(InstalledTree, TheDesktopEntryIsValidAndTheManPagesRender)
{
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    // The test is skipped, not failed, when either tool is not on PATH.
    if (validate.isEmpty() || man.isEmpty())
        GTEST_SKIP() << "desktop-file-validate or man missing (scripts/setup installs them)";
    const ProgramRun entry =
        RunProgram(validate, {in("share/applications/veltrim.desktop")}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(entry.exitCode, 0) << entry.out.toStdString() << entry.err.toStdString();
    // The validator can print hints on stdout while still exiting 0, so an empty stdout is checked
    // separately.
    EXPECT_TRUE(entry.out.trimmed().isEmpty()) << entry.out.toStdString(); // not even a hint

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed width of 80 makes the rendered text independent of the terminal, and keeping stderr
    // lets the warning check below see formatter messages.
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    env.insert(QStringLiteral("MAN_KEEP_STDERR"), QStringLiteral("1"));
    struct Page {
        const char* file;
        const char* title;
    };
    for (const Page& p : {Page{"share/man/man1/veltrim.1", "Veltrim - workbench"},
                          Page{"share/man/man1/statwright.1", "Statwright - turn"},
                          Page{"share/man/man1/readersim.1", "readersim - a simulated"}}) {
        const ProgramRun r = RunProgram(man, {QStringLiteral("-l"), in(p.file)}, env);
        EXPECT_EQ(r.exitCode, 0) << p.file << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(p.title))) << p.file << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(VELTRIM_VERSION))) << p.file;
        EXPECT_FALSE(r.err.contains(QLatin1String("warning"))) << p.file << r.err.toStdString();
    }
}

TEST_F(InstalledTree, TheInstalledProgramAnswersAndSavesAConfigurationThroughTheInstalledConverter)
{
    ReaderSimulator sim;
    // Port 0 lets the system pick a free port, which tcpPort reports for the settings file.
    ASSERT_TRUE(sim.listenTcp(0));
    const QString settings = dir.filePath(QStringLiteral("bench.ini"));
    const QString saved = dir.filePath(QStringLiteral("saved.s"));
    const QString macro = dir.filePath(QStringLiteral("check.prm"));
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Interface=3\r\nTCPADDR=127.0.0.1\r\nUDPADDR=127.0.0.1\r\nTCPPORT=" +
                QByteArray::number(sim.tcpPort()) + "\r\n");
        QFile m(macro);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        // RESULT 0 (the exit status) only when the reader answered.
        m.write("TIMEOUT 5\r\nSEND \"\\r?ver\\r\"\r\nCASE \"Sys\"\r\nSAVE \"" + QFile::encodeName(saved) +
                "\"\r\nEND\r\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRIM_PORTS_DIR"), dir.filePath(QStringLiteral("ports")));
    // HOME and the ports folder point into the temporary folder, so no user configuration or port
    // names take part.
    env.insert(QStringLiteral("HOME"), dir.path());
    const ProgramRun r = RunProgram(in("bin/veltrim"), {QStringLiteral("--macro"), macro, settings}, env, 120000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile result(saved);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << r.err.toStdString();
    // The file exists with content only if the macro reached its SAVE statement after the CASE.
    EXPECT_FALSE(result.readAll().isEmpty());
}
