/*
 * Drives ConfigSave end to end against a fake host that records framed commands and plays the
 * reader by appending to AppState's captured replies. Each run starts save() with a completion
 * callback and pumps events until an Outcome arrives, so the asynchronous query, capture,
 * conversion and copy steps finish inside the test. Cases cover a successful save, each failure
 * outcome, cancellation, file permissions and a target that is the converter's own result. They
 * check that one report line is left, entry is unlocked and capture is off afterwards.
 */
#include "app/appstate.h"
#include "app/eventpump.h"
#include "commands/configsave.h"
#include "filecontent.h"
#include "tempfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plays the window and the reader: what the save writes is recorded, and the "reader" answers
// by appending to the captured replies as the receive path would.
struct FakeSaveHost : ConfigSaveHost {
    QStringList sent;
    QStringList reports;
    QString dialogAnswer;
    bool macro = false;
    int progressShown = 0;
    int progressHidden = 0;
    bool locked = false;
    std::function<void(const QString&)> onSend;

    QString askSaveTarget() override { return dialogAnswer; }
    void sendFramed(const QString& command) override
    {
        sent << command;
        if (onSend)
            onSend(command);
    }
    // Reports nothing pending, so in these tests the save sees replies only through
    // CapturedReplies.
    qint64 pendingReceive() const override { return 0; }
    bool macroRunning() const override { return macro; }
    void showProgress(const QString&) override { ++progressShown; }
    void hideProgress() override { ++progressHidden; }
    void lockEntry(bool on) override { locked = on; }
    void report(const QString& text) override { reports << text; }
};

struct SaveFixture : ::testing::Test {
    // The private work folder goes under this test's own folder.
    ScopedEnvFolder dir{"TMPDIR"};
    AppState state;
    FakeSaveHost host;
    std::unique_ptr<ConfigSave> save;
    // Empty until the save calls back. run() resets it, so each run waits for its own outcome.
    std::optional<ConfigSave::Outcome> outcome;

    void SetUp() override
    {
        // Kind 3 lets the save start; kind 5 is refused with NotStarted further down.
        state.settings.InterfaceKind = 3;
        state.settings.JapaneseSystem = 0;
        save = std::make_unique<ConfigSave>(host, state, state.settings);
        save->setConverterPath(QStringLiteral(VELTRIM_PROGRAM_DIR "/Statwright"));
        // Short limits keep failing cases quick: 300 ms for a first reply, 2 s overall, 64 Ki
        // reply characters and 3 s for the converter.
        ConfigSave::Limits fast;
        fast.firstReplyMs = 300;
        fast.overallMs = 2000;
        fast.maxReplyChars = 64 * 1024;
        fast.converterMs = 3000;
        save->setLimits(fast);
    }
    void run(const QString& target)
    {
        outcome.reset();
        save->save(target, [this](ConfigSave::Outcome o) { outcome = o; });
        // Processes events for up to 10 s while the save proceeds. A failed ASSERT here returns
        // from run only, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(EventPump::waitUntil([&] { return outcome.has_value(); }, 10000));
    }
    // A converter of our own: a shell script with the given body.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = dir.filePath(name);
        WriteRaw(path, "#!/bin/sh\n" + body);
        // Owner read, write and execute: the converter is started as a program, so the script must
        // be executable.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

} // namespace

TEST(ConfigSaveDump, NulAndLfGoAndEveryCrGetsAnLf)
{
    // DumpText drops NUL and LF and writes every CR as CR LF. "x\ny\r\r" loses its LF and becomes
    // "xy\r\n\r\n", while an existing CR LF stays a single CR LF.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A\r\nB\r", "A\r\nB\r\n"},
        {"x\ny\r\r", "xy\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConfigSave::DumpText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // The explicit length keeps the embedded NUL, which a plain C string would end at.
    EXPECT_EQ(ConfigSave::DumpText(QString::fromLatin1("a\0b\r", 4)), QString("ab\r\n"));
}

TEST_F(SaveFixture, AsksTheTwentyQueriesAndWritesTheConvertersResult)
{
    const QByteArray listing = "GOOUT=1 NGOUT=0\rLIGHT=2\tLABELTX=1 (0:off 1:on)\r";
    host.onSend = [&](const QString& q) {
        if (q == "??")
            state.CapturedReplies += QString::fromLatin1(listing);
    };
    const QString target = dir.filePath("reader.S");
    ASSERT_NO_FATAL_FAILURE(run(target));
    EXPECT_EQ(*outcome, ConfigSave::Outcome::Saved) << host.reports.join('|').toStdString();
    EXPECT_EQ(host.reports, QStringList{"Saved reader.S"}); // the one line left in the status bar
    // All twenty status queries go out in the order StatusQueries lists them, from "?ver" to
    // "?LAN".
    EXPECT_EQ(host.sent, ConfigSave::StatusQueries());
    EXPECT_EQ(host.sent.size(), 20);
    EXPECT_EQ(host.sent.first(), "?ver");
    EXPECT_EQ(host.sent.last(), "?LAN");
    // The converter's result puts each setting on its own CR LF line and leaves out the
    // parenthesised note.
    EXPECT_EQ(ReadAll(target), "GOOUT=1\r\nNGOUT=0\r\nLIGHT=2\r\nLABELTX=1\r\n");
    EXPECT_EQ(state.ReplyCapture, 0);
    EXPECT_FALSE(host.locked);
    EXPECT_EQ(host.progressShown, 1);
    EXPECT_EQ(host.progressHidden, 1);

    // The dump lands in a private folder, readable by its owner only.
    const QString work = ConfigSave::workFolder();
    EXPECT_TRUE(work.startsWith(dir.path()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(work).constData(), &st), 0);
    // Mode 0700: only the owner may read, list or enter the work folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The dump is named after this executable's base name with a .DEF suffix and holds the raw
    // replies after DumpText.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_EQ(ReadAll(work + "/" + exe + ".DEF"), "GOOUT=1 NGOUT=0\r\nLIGHT=2\tLABELTX=1 (0:off 1:on)\r\n");

    // During a macro the bar stays the macro's.
    host.macro = true;
    ASSERT_NO_FATAL_FAILURE(run(target));
    // Still 1: a save run during a macro shows no progress of its own.
    EXPECT_EQ(host.progressShown, 1);
}

TEST_F(SaveFixture, FailuresLeaveAnExistingTargetAloneAndSayWhy)
{
    const QString target = dir.filePath("keep.S");
    WriteRaw(target, "OLD=1\r\n");
    host.onSend = [&](const QString& q) {
        if (q == "??")
            state.CapturedReplies += "GOOUT=0\r";
    };
    // An old result named after the failing script. The final check requires it to be removed.
    const QString stale = ConfigSave::workFolder() + "/fails.s";
    struct Case {
        const char* what;
        std::function<void()> setUp;
        ConfigSave::Outcome expected;
        const char* reportHas;
    };
    // Cases run in order on one ConfigSave, so settings made by an earlier case, such as the
    // converter path or the limits, carry into the later ones. Every case must leave OLD=1 in the
    // target.
    const Case cases[] = {
        {"silent reader", [&] { host.onSend = nullptr; }, ConfigSave::Outcome::NoReply, "no reply"},
        {"streaming reader",
         [&] {
             host.onSend = [&](const QString& q) {
                 if (q == "??") {
                     // Appends 500 characters every 5 ms, so the reply never goes quiet and soon
                     // passes maxReplyChars. Parenting to save and deleting on finished stop the
                     // timer after the run.
                     auto* t = new QTimer(save.get());
                     QObject::connect(t, &QTimer::timeout, [&] { state.CapturedReplies += QString(500, 'x'); });
                     t->start(5);
                     QObject::connect(save.get(), &ConfigSave::finished, t, &QTimer::deleteLater);
                 }
             };
         },
         ConfigSave::Outcome::ReplyTooLong, "did not stop"},
        {"missing converter",
         [&] {
             host.onSend = [&](const QString& q) {
                 if (q == "??")
                     state.CapturedReplies += "GOOUT=0\r";
             };
             save->setConverterPath(dir.filePath("nothing-here"));
         },
         ConfigSave::Outcome::NoConverter, "converter is missing"},
        {"converter exits 3 after leaving an old result",
         [&] {
             // An old result of the same name must not be taken for this reader's.
             WriteRaw(stale, "STALE=1\r\n");
             save->setConverterPath(script("fails", "exit 3\n"));
         },
         ConfigSave::Outcome::ConverterFailed, "exit code 3"},
        {"converter hangs",
         [&] {
             save->setConverterPath(script("hangs", "exec sleep 30\n"));
             // A fresh Limits keeps its defaults apart from the two waits set here. The 30 s sleep
             // far exceeds the 300 ms converter limit.
             ConfigSave::Limits l;
             l.firstReplyMs = 300;
             l.converterMs = 300;
             save->setLimits(l);
         },
         ConfigSave::Outcome::ConverterFailed, "did not finish"},
    };
    for (const Case& c : cases) {
        host.reports.clear();
        c.setUp();
        ASSERT_NO_FATAL_FAILURE(run(target));
        EXPECT_EQ(*outcome, c.expected) << c.what;
        EXPECT_EQ(ReadAll(target), "OLD=1\r\n") << c.what;
        ASSERT_EQ(host.reports.size(), 1) << c.what;
        EXPECT_TRUE(host.reports[0].contains(c.reportHas)) << c.what << ": " << host.reports[0].toStdString();
        EXPECT_EQ(state.ReplyCapture, 0) << c.what;
        EXPECT_FALSE(host.locked) << c.what;
    }
    EXPECT_FALSE(QFile::exists(stale));

    // Stop Macro while the replies come in: the capture ends and everything is unlocked.
    host.onSend = nullptr;
    host.reports.clear();
    outcome.reset();
    // Started without run(), so the state right after the call can be seen: entry is locked while
    // replies are awaited.
    save->save(target, [this](ConfigSave::Outcome o) { outcome = o; });
    EXPECT_TRUE(host.locked);
    // The test expects cancel to deliver Cancelled at once, before any further event processing.
    save->cancel();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, ConfigSave::Outcome::Cancelled);
    EXPECT_FALSE(host.locked);
    EXPECT_EQ(state.ReplyCapture, 0);
    EXPECT_EQ(host.progressShown, host.progressHidden);

    // A cancelled dialog does nothing and says nothing; the TCP servers cannot be asked.
    host.reports.clear();
    host.dialogAnswer.clear();
    // An empty target makes the save ask the host, and the host's empty answer ends as Cancelled
    // with no report.
    ASSERT_NO_FATAL_FAILURE(run(QString()));
    EXPECT_EQ(*outcome, ConfigSave::Outcome::Cancelled);
    state.settings.InterfaceKind = 5;
    ASSERT_NO_FATAL_FAILURE(run(target));
    EXPECT_EQ(*outcome, ConfigSave::Outcome::NotStarted);
    EXPECT_TRUE(host.reports.isEmpty());
}

// A target its owner made read-only is not replaced, whoever runs the program (the superuser
// included), and the user is told why.
TEST_F(SaveFixture, AReadOnlyTargetIsRefusedForEveryUser)
{
    host.onSend = [&](const QString& q) {
        if (q == "??")
            state.CapturedReplies += "GOOUT=1\r";
    };
    // Handing a file to another owner needs the superuser, so those cases are skipped for other
    // users.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner; // only the superuser can give the file away
        bool refused;
    };
    const Case cases[] = {
        {"read-only, another user's", 0444, true, true},
        {"writable by its owner only, another user's", 0644, true, true},
        {"read-only, our own", 0444, false, true},
        {"writable by everyone, another user's", 0666, true, false},
        {"writable, our own", 0644, false, false},
    };
    for (const Case& c : cases) {
        if (c.otherOwner && !root)
            continue;
        SCOPED_TRACE(c.name);
        // The case's position in the array names its file, so every case starts from a fresh
        // target.
        const QString target = dir.filePath(QStringLiteral("target-%1.S").arg(int(&c - cases)));
        WriteRaw(target, "OLD=1\r\n");
        const QByteArray path = QFile::encodeName(target);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        host.reports.clear();
        ASSERT_NO_FATAL_FAILURE(run(target));
        // A refused save leaves the content, mode and owner as they were, and its single report
        // names the target path.
        if (c.refused) {
            EXPECT_EQ(*outcome, ConfigSave::Outcome::NotWritable);
            EXPECT_EQ(ReadAll(target), "OLD=1\r\n");
            ASSERT_EQ(host.reports.size(), 1);
            EXPECT_TRUE(host.reports[0].contains(target)) << host.reports[0].toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(path.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.mode);
            EXPECT_EQ(st.st_uid, c.otherOwner ? 65534u : ::geteuid());
        } else {
            EXPECT_EQ(*outcome, ConfigSave::Outcome::Saved) << host.reports.join('|').toStdString();
            EXPECT_EQ(ReadAll(target), "GOOUT=1\r\n");
        }
    }
}

TEST_F(SaveFixture, SavingOntoTheConvertersOwnResultCopiesNothing)
{
    host.onSend = [&](const QString& q) {
        if (q == "??")
            state.CapturedReplies += "GOOUT=1\r";
    };
    // Saving onto the work folder's converter result makes source and target the same file. The
    // file is created first so the target exists.
    const QString result = ConfigSave::workFolder() + "/Statwright.s";
    WriteRaw(result, "");
    ASSERT_NO_FATAL_FAILURE(run(result));
    EXPECT_EQ(*outcome, ConfigSave::Outcome::Saved);
    // The new content arrives intact, not emptied by a copy onto itself.
    EXPECT_EQ(ReadAll(result), "GOOUT=1\r\n");
}
