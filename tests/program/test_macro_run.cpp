/*
 * Runs the built Veltrim in macro mode, offscreen, against a ReaderSimulator listening on loopback
 * TCP, and checks its exit status, stderr and log files. The fixture writes macro and settings
 * files into its temporary folder; run() starts the program with that folder as working directory
 * and the fixture's environment, and waits up to 60 seconds while the event loop serves the
 * simulator. The tests cover the status a CASE leaves, the MacroExit::kStatementFailed status for
 * an unknown statement and MacroExit::kCannotStart for an unreadable macro or a link that does not
 * open.
 */
#include "programrun.h"

#include "app/programoptions.h"
#include "readersimulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// `Veltrim --macro` as a production line runs it: the real program, offscreen, against the
// simulator over loopback TCP.
struct MacroRunProgram : ::testing::Test {
    // One simulator serves every run within a test, each run connecting anew to the same port.
    ReaderSimulator sim;
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.listenTcp(0));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing of the user's own port names or settings takes part.
        env.insert(QStringLiteral("VELTRIM_PORTS_DIR"), dir.filePath(QStringLiteral("ports")));
        env.insert(QStringLiteral("HOME"), dir.path());
    }

    // A failed open is recorded with EXPECT rather than ASSERT, so the path is still returned and
    // the run then fails on its own.
    QString write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    QString settings(int port)
    {
        return write(QStringLiteral("bench.ini"), QByteArray("Interface=3\r\nTCPADDR=127.0.0.1\r\nTCPPORT=") +
                                                      QByteArray::number(port) + "\r\nUDPADDR=127.0.0.1\r\n");
    }

    ProgramRun run(const QString& macro, const QString& settingsFile)
    {
        return RunProgram(BuiltProgram(QStringLiteral("Veltrim")), {QStringLiteral("--macro"), macro, settingsFile},
                          env, 60000, dir.path());
    }
};

// The expected status is the 0-based position of the CASE string that matched, or the count of
// strings on a time-out: "first" matches at 0, "second" at 1, and the three-string time-out gives
// 3.
TEST_F(MacroRunProgram, ExitsWithTheCaseResult)
{
    struct Case {
        const char* name;
        QByteArray macro;
        int status;
    };
    const Case cases[] = {
        // The reader answers ?ver with its system line: the first string matches.
        {"first", "TIMEOUT 5\r\nSEND \"\\r?ver\\r\"\r\nCASE \"Sys\" \"NEVER\"\r\nEND\r\n", 0},
        {"second", "TIMEOUT 5\r\nSEND \"\\r?ver\\r\"\r\nCASE \"NEVER\" \"Sys\"\r\n", 1},
        // Nothing asked, nothing comes: the time-out leaves the number of strings.
        {"timeout", "TIMEOUT 1\r\nCASE \"A\" \"B\" \"C\"\r\nEND\r\n", 3},
    };
    const QString ini = settings(sim.tcpPort());
    for (const Case& c : cases) {
        const QString log = dir.filePath(QStringLiteral("%1.log").arg(QLatin1String(c.name)));
        // Each macro is prefixed with FOPEN of its own log, so every case writes to a separate
        // file.
        const QByteArray text = "FOPEN \"" + QFile::encodeName(log) + "\"\r\n" + c.macro;
        const ProgramRun r = run(write(QStringLiteral("%1.prm").arg(QLatin1String(c.name)), text), ini);
        ASSERT_TRUE(r.finished) << c.name;
        EXPECT_EQ(r.exitCode, c.status) << c.name << "\n" << r.err.toStdString();
        QFile logged(log);
        ASSERT_TRUE(logged.open(QIODevice::ReadOnly)) << c.name;
        // In the time-out case nothing was sent, so there is no reply to look for in its log.
        if (c.status != 3) {
            EXPECT_TRUE(logged.readAll().contains("Sys")) << c.name; // the reply went to the log
        }
    }
}

TEST_F(MacroRunProgram, AStatementThatFailsEndsTheRunWith127AndSaysWhy)
{
    const QString macro = write(QStringLiteral("bad.prm"), "SEND \"\\r?ver\\r\"\r\nFROB 1\r\nEND\r\n");
    const ProgramRun r = run(macro, settings(sim.tcpPort()));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, MacroExit::kStatementFailed);
    // The message on stderr names the unknown statement FROB.
    EXPECT_TRUE(r.err.contains(QStringLiteral("FROB は未定義のコマンドです。続行しますか？"))) << r.err.toStdString();
}

TEST_F(MacroRunProgram, AMacroThatCannotBeReadOrALinkThatDoesNotOpenGive126)
{
    const QString good = write(QStringLiteral("ok.prm"), "END\r\n");
    struct Case {
        QString macro;
        QString settings;
        const char* says;
    };
    // A port beyond 65535 fails at the open, without any connection attempt.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.prm")), settings(sim.tcpPort()), "cannot read the macro file"},
        {dir.path(), settings(sim.tcpPort()), "cannot read the macro file"},
        {good, settings(70000), "The link did not open"},
    };
    // Every case expects the same status, and its own message on stderr tells the cases apart.
    for (const Case& c : cases) {
        const ProgramRun r = run(c.macro, c.settings);
        ASSERT_TRUE(r.finished) << c.macro.toStdString();
        EXPECT_EQ(r.exitCode, MacroExit::kCannotStart) << c.macro.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

} // namespace
