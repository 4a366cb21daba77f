/*
 * Integration tests drive ConfigSave inside frmTerm over loopback TCP to ReaderSimulator, using
 * the Statwright converter from the program folder. The fixture redirects TMPDIR to its own folder
 * and starts the simulator on a free port. It builds the window for TCP to that port and waits
 * until the link is up. saveTo runs one save and waits up to 40 seconds for its outcome. Tests
 * cover a save-and-reload round trip, readers that never answer or never stop, and the guards on
 * saving at connect time.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "commands/configsave.h"
#include "mainwindow/configsavehost.h"
#include "mainwindow/filesendhost.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/transmitrow.h"
#include "readersimulator.h"
#include "filecontent.h"
#include "tempfolder.h"
#include "transfer/filesending.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The real window saving a simulated reader's configuration over loopback TCP, with the real
// converter, into files under this test's own folder.
struct SaveAgainstSimulator : ::testing::Test {
    // It is declared first, so TMPDIR is redirected before the rest is built and restored only
    // after all of it is gone.
    ScopedEnvFolder dir{"TMPDIR"};
    ReaderSimulator sim;
    AppState state;
    std::unique_ptr<frmTerm> w;
    std::optional<ConfigSave::Outcome> outcome;

    void SetUp() override
    {
        // Port 0 takes a free port. tcpPort() then tells the window where to connect.
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.JapaneseSystem = 0;
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.TcpRemotePort = sim.tcpPort();
        w = std::make_unique<frmTerm>(state);
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1 && state.TcpConnected; }, 3000));
        // The converter path is set after the window exists, since configSave() belongs to it.
        w->configSave().setConverterPath(QStringLiteral(VELTRIM_PROGRAM_DIR "/Statwright"));
    }
    void saveTo(const QString& target)
    {
        outcome.reset();
        w->configSave().save(target, [this](ConfigSave::Outcome o) { outcome = o; });
        ASSERT_TRUE(EventPump::waitUntil([&] { return outcome.has_value(); }, 40000));
    }
};

} // namespace

TEST_F(SaveAgainstSimulator, SaveThenLoadIntoAFreshReaderGivesTheSameSettings)
{
    // Two settings are moved off their defaults so the saved file has something to carry. The log
    // is then cleared so only the save's queries are compared.
    sim.status().apply("LIGHT=1");
    sim.status().apply("VWAIT=750");
    sim.clearLog();

    // Through the Tools menu key, with the dialog answered.
    const QString target = dir.filePath("reader one.S");
    // askFile returns the target directly, standing in for the file dialog.
    w->configSaveHost().askFile = [&] { return target; };
    outcome.reset();
    QObject::connect(&w->configSave(), &ConfigSave::finished, [&](ConfigSave::Outcome o) { outcome = o; });
    w->ClickCommandMenu("$$SaveConfig$$");
    ASSERT_TRUE(EventPump::waitUntil([&] { return outcome.has_value(); }, 40000));
    ASSERT_EQ(*outcome, ConfigSave::Outcome::Saved) << w->statusBar()->currentMessage().toStdString();

    // The twenty queries, in order, framed, in one go.
    QList<QByteArray> expected;
    for (const QString& q : ConfigSave::StatusQueries())
        expected << q.toLatin1();
    EXPECT_EQ(sim.commandTexts(), expected);

    // The file is what the converter makes of the dump when run by hand.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The converter's input dump is named after the test executable's base name with .DEF, in
    // ConfigSave's work folder.
    const QString dump = ConfigSave::workFolder() + "/" + exe + ".DEF";
    QTemporaryDir byHand;
    // Running the converter by hand on the same dump must exit 0 and write Statwright.s into the
    // folder given.
    ASSERT_EQ(QProcess::execute(QStringLiteral(VELTRIM_PROGRAM_DIR "/Statwright"), {dump, byHand.path()}), 0);
    const QByteArray commands = ReadAll(target);
    EXPECT_EQ(commands, ReadAll(byHand.filePath("Statwright.s")));
    EXPECT_TRUE(commands.contains("LIGHT=1\r\n"));
    EXPECT_TRUE(commands.contains("VWAIT=750\r\n"));
    EXPECT_TRUE(ReadAll(dump).contains("LIGHT=1"));

    // Loaded into a fresh reader, line by line, it carries the same settings.
    w.reset();
    ReaderSimulator fresh;
    ASSERT_TRUE(fresh.listenTcp(0));
    state.settings.TcpRemotePort = fresh.tcpPort();
    w = std::make_unique<frmTerm>(state);
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.TcpConnected; }, 3000));
    // A fresh reader must start with different values, so the match checked later is made by the
    // load.
    ASSERT_NE(fresh.status().values(), sim.status().values());
    std::optional<filesend::Outcome> sent;
    w->fileSendHost().askFile = [&](const QString& title, const QStringList&, int) {
        EXPECT_EQ(title, "Send Imager Config");
        return target;
    };
    QObject::connect(&w->fileSending(), &FileSending::sendFinished, [&](filesend::Outcome o) { sent = o; });
    w->ClickCommandMenu("$$LoadConfig$$");
    ASSERT_TRUE(EventPump::waitUntil([&] { return sent.has_value(); }, 10000));
    EXPECT_EQ(*sent, filesend::Outcome::Sent);
    EXPECT_TRUE(EventPump::waitUntil([&] { return fresh.status().values() == sim.status().values(); }, 3000));
    // One command reaches the reader per CRLF line of the saved file.
    EXPECT_EQ(fresh.commandTexts().size(), commands.count("\r\n"));
}

TEST_F(SaveAgainstSimulator, SilentOrStreamingReadersLeaveTheOldFileAndSayWhy)
{
    const QString target = dir.filePath("old.S");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KEEP=1\r\n");
    }
    // Short limits make both failures end fast: 500 ms for a first reply, 3 s overall and a cap of
    // 256 KiB of reply text.
    ConfigSave::Limits quick;
    quick.firstReplyMs = 500;
    quick.overallMs = 3000;
    quick.maxReplyChars = 256 * 1024;
    w->configSave().setLimits(quick);

    // Each mode is paired with the words its status message must contain.
    for (auto [mode, says] : {std::pair{ReaderSimulator::StatusMode::Silent, "no reply"},
                              std::pair{ReaderSimulator::StatusMode::Stream, "did not stop"}}) {
        sim.setStatusMode(mode);
        ASSERT_NO_FATAL_FAILURE(saveTo(target));
        EXPECT_NE(*outcome, ConfigSave::Outcome::Saved);
        // The failed save leaves the old file untouched.
        EXPECT_EQ(ReadAll(target), "KEEP=1\r\n");
        EXPECT_TRUE(w->statusBar()->currentMessage().contains(says)) << w->statusBar()->currentMessage().toStdString();
        // After a failure the Tools menu is usable again and reply capture is off.
        EXPECT_TRUE(w->findChild<QMenu*>("mnuTools")->isEnabled());
        EXPECT_EQ(state.ReplyCapture, 0);
    }
    // The simulator is set back to answering normally.
    sim.setStatusMode(ReaderSimulator::StatusMode::Answer);
}

TEST_F(SaveAgainstSimulator, ConnectTimeSaveOnlyWhenAskedAndTheLinkIsUp)
{
    // CONNECT.S would go to the program folder, outside this test's own: only whether a save
    // starts is checked.
    int started = 0;
    QObject::connect(&w->configSave(), &ConfigSave::finished, [&](ConfigSave::Outcome) { ++started; });
    // Neither the option turned off nor a link marked NG starts a save, and no finished signal
    // comes.
    state.settings.SaveConfigOnConnect = 0;
    w->ClickCommandMenu("$$ConnectSave$$");
    EXPECT_FALSE(w->configSave().running());
    state.settings.SaveConfigOnConnect = 1;
    state.LinkState = "NG";
    w->ClickCommandMenu("$$ConnectSave$$");
    EXPECT_FALSE(w->configSave().running());
    EXPECT_EQ(started, 0);
}
