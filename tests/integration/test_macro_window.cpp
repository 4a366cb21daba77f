#include "children.h"
#include "tempfolder.h"

#include "app/appstate.h"
#include "commands/configsave.h"
#include "filecontent.h"
#include "mainwindow/configsavehost.h"
#include "mainwindow/filesendhost.h"
#include "app/eventpump.h"
#include "commands/dispatcher.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/logfile.h"
#include "mainwindow/macrobar.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/windowmacrohost.h"
#include "macro/macrointerpreter.h"
#include "readersimulator.h"
#include "transfer/transferservice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Macro files run in the real window against the simulator, over loopback TCP or a
// pseudo-terminal only.
struct MacroInWindow : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir dir;
    QTemporaryDir ports;
    std::unique_ptr<frmTerm> w;
    QStringList questions;
    std::deque<bool> answers;
    QStringList warnings;
    QStringList chosen; // what the open dialog returns, in turn

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
    }
    void TearDown() override
    {
        if (w && state.MacroRunning)
            w->macro().StopMacro();
        qunsetenv("VELTRIM_PORTS_DIR");
    }

    void prompts()
    {
        WindowMacroHost::Prompts p;
        p.chooseMacroFile = [this] { return chosen.isEmpty() ? QString() : chosen.takeFirst(); };
        p.warn = [this](const QString& t) { warnings << t; };
        p.ask = [this](const QString& q, std::function<void(bool)> answer) {
            questions << q;
            bool yes = answers.empty() ? false : answers.front();
            if (!answers.empty())
                answers.pop_front();
            // Answered from the event loop, as a real box would be.
            QTimer::singleShot(0, [answer, yes] { answer(yes); });
        };
        w->macro().setPrompts(p);
    }

    void openTcp()
    {
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemotePort = sim.tcpPort();
        w = std::make_unique<frmTerm>(state);
        prompts();
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000));
    }

    void openPty(const char* frame)
    {
        ASSERT_TRUE(sim.openPty());
        qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
        QFile::link(sim.ptySlavePath(), ports.filePath("COM7"));
        state.settings.InterfaceKind = 0;
        state.settings.ComPortNumber = 7;
        state.settings.SerialSettings = QString::fromLatin1(frame);
        w = std::make_unique<frmTerm>(state);
        prompts();
        ASSERT_EQ(state.LinkState, "OK");
    }

    QString writeMacro(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }

    // Runs a macro file as F8 would, and waits for its end.
    bool run(const QByteArray& text, int limitMs = 10000)
    {
        chosen << writeMacro("test.prm", text);
        w->dispatcher().ClickCommandMenu("$$ExecMacro$$");
        return EventPump::waitUntil([&] { return !state.MacroRunning; }, limitMs);
    }

    QByteArray received(ReaderSimulator::Link link = ReaderSimulator::Link::Tcp)
    {
        EventPump::sleepMs(100);
        return sim.rawReceived(link);
    }
};

} // namespace

TEST_F(MacroInWindow, SendCaseGotoBranchesOnTheReply)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    ASSERT_TRUE(run("TIMEOUT 2\r\n"
                    "SEND \"?ver\\r\"\r\n"
                    "CASE \"NG\" \"SysVer\"\r\n"
                    "GOTO NG GOOD TIMEOUT\r\n"
                    "NG:\r\nSEND \"ng\\r\"\r\nEND\r\n"
                    "GOOD:\r\nSEND \"good\\r\"\r\nEND\r\n"
                    "TIMEOUT:\r\nSEND \"none\\r\"\r\n"));
    // CASE index 1 (the second string) goes to the first label as index 0 would.
    EXPECT_EQ(received(), QByteArray("?ver\rng\r"));
    // A raw SEND is echoed into the views as sent.
    EXPECT_TRUE(w->views().txtRxData->toPlainText().contains("?ver"));

    sim.clearLog();
    state.MacroTimeout = 300; // the 2 s of the last run would be kept
    ASSERT_TRUE(run("SEND \"nothing\\r\"\r\nCASE \"OK\" \"NG\"\r\nGOTO A B\r\nA:\r\nSEND \"a\\r\"\r\nEND\r\nB:\r\nSEND "
                    "\"b\\r\"\r\n"));
    // No reply within the time-out: RESULT 2 picks the second label.
    EXPECT_EQ(received(), QByteArray("nothing\rb\r"));
}

TEST_F(MacroInWindow, IfWithNumbersAndTexts)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    ASSERT_TRUE(run("N = 3\r\n"
                    "S = \"abc\"\r\n"
                    "IF N == 3 then NUM\r\nSEND \"x\\r\"\r\n"
                    "NUM:\r\nSEND \"num\\r\"\r\n"
                    "IF S == \"abd\" then TXT\r\nSEND \"notxt\\r\"\r\n"
                    "IF S == \"abc\" TXT\r\nEND\r\n"
                    "TXT:\r\nSEND \"txt\\r\"\r\n"));
    EXPECT_EQ(received(), QByteArray("num\rnotxt\rtxt\r"));
}

TEST_F(MacroInWindow, NsendIsFramedWithoutEchoAndItsReplyIsNotShown)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    w->views().clear();
    ASSERT_TRUE(run("NSEND \"?ver\"\r\nCASE \"SysVer\"\r\nMESSAGE RESULT+CRLF\r\n"));
    EXPECT_EQ(received(), QByteArray("\r?ver\r"));
    EXPECT_EQ(state.ReplyCapture, 0);
    // What a stream gathers for its next draw counts as shown.
    w->views().flush();
    const QString shown = w->views().txtRxData->toPlainText();
    // No echo of the command; the reply comes after the dispatch and shows as usual.
    EXPECT_FALSE(shown.contains("?ver"));
    EXPECT_TRUE(shown.contains("0"));
}

TEST_F(MacroInWindow, MessageGoesToTheViewsAndTheLog)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    const QString log = dir.filePath("run.log");
    ASSERT_TRUE(run("FOPEN \"" + log.toUtf8() + "\"\r\nMESSAGE \"hello macro\" +CRLF\r\nMESSAGE RESULT+CR\r\n"));
    EXPECT_TRUE(w->log().isOpen());
    EXPECT_EQ(w->log().path(), log);
    w->log().close();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("hello macro\r\n0\r\n"));
    EXPECT_TRUE(w->views().txtRxData->toPlainText().contains("hello macro"));
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(MacroInWindow, WaitTakesItsTimeAndKeepsTheWindowLive)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    QElapsedTimer t;
    t.start();
    bool sawBar = false, menusLocked = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        sawBar = sawBar || Child<MacroBar>(*w, "picTool1")->isVisible() || !Child<MacroBar>(*w, "picTool1")->isHidden();
        menusLocked = menusLocked || !w->findChild<QMenu*>("mnuTools")->isEnabled();
    });
    probe.start(50);
    ASSERT_TRUE(run("SEND \"a\\r\"\r\nWAIT 0.6\r\nSEND \"b\\r\"\r\n"));
    EXPECT_GE(t.elapsed(), 600);
    EXPECT_EQ(received(), QByteArray("a\rb\r"));
    EXPECT_TRUE(sawBar);
    EXPECT_TRUE(menusLocked);
    EXPECT_TRUE(w->findChild<QMenu*>("mnuTools")->isEnabled());
    EXPECT_TRUE(Child<MacroBar>(*w, "picTool1")->isHidden());
}

TEST_F(MacroInWindow, StopMacroLocksAndNestedStarts)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    chosen << writeMacro("long.prm", "L:\r\nSEND \"x\\r\"\r\nNSEND \"$$ExecMacro$$\"\r\nWAIT 0.05\r\nGOTO L\r\n");
    chosen << writeMacro("other.prm", "SEND \"nested\\r\"\r\n");
    w->dispatcher().ClickCommandMenu("$$ExecMacro$$");
    ASSERT_TRUE(state.MacroRunning);
    EventPump::sleepMs(300);
    EXPECT_TRUE(state.MacroRunning);
    // The nested start was ignored: the dialog was not even asked.
    EXPECT_EQ(chosen.size(), 1);

    // Locked meanwhile: F8, the Tools menu, closing and drops.
    QTest::keyClick(w.get(), Qt::Key_F8);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_FALSE(w->findChild<QMenu*>("mnuTools")->isEnabled());
    QCloseEvent close;
    QApplication::sendEvent(w.get(), &close);
    EXPECT_FALSE(close.isAccepted());

    Child<QPushButton>(*w, "cmdMacro")->click();
    EXPECT_FALSE(state.MacroRunning);
    EXPECT_TRUE(w->findChild<QMenu*>("mnuTools")->isEnabled());
    const QByteArray bytes = received();
    EXPECT_FALSE(bytes.contains("nested"));
    EXPECT_TRUE(bytes.startsWith("x\rx\r"));
    // Nothing more goes out once stopped.
    EventPump::sleepMs(200);
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Tcp), bytes);
}

TEST_F(MacroInWindow, DroppedMacroFileRuns)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    const QString path = writeMacro("Dropped.PRM", "SEND \"dropped\\r\"\n"); // LF line ends
    w->RouteDroppedFile(path);
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(received(), QByteArray("dropped\r"));
}

TEST_F(MacroInWindow, MissingAndUnreadableFilesAreReported)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    // The dialog's choice that does not exist: a warning, then the dialog again.
    chosen << dir.filePath("gone.prm") << QString();
    w->dispatcher().ClickCommandMenu("$$ExecMacro$$");
    EXPECT_EQ(warnings, QStringList{dir.filePath("gone.prm") + " Cannot find file"});
    EXPECT_FALSE(state.MacroRunning);
    // A folder named like a macro cannot be read: said so, nothing runs.
    QDir(dir.path()).mkdir("folder.prm");
    w->RouteDroppedFile(dir.filePath("folder.prm"));
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[1].contains("folder.prm"));
    EXPECT_FALSE(state.MacroRunning);
    EXPECT_TRUE(w->findChild<QMenu*>("mnuTools")->isEnabled());
}

TEST_F(MacroInWindow, ErrorQuestionNoEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    answers = {true, false};
    ASSERT_TRUE(run("BOGUS\r\nSEND \"one\\r\"\r\nSEND x\r\nSEND \"two\\r\"\r\n"));
    EXPECT_EQ(questions, QStringList({QString::fromUtf8("BOGUS は未定義のコマンドです。続行しますか？"),
                                      QString::fromUtf8("文字列の指定にエラーがあります。続行しますか？")}));
    EXPECT_EQ(received(), QByteArray("one\r"));
}

TEST_F(MacroInWindow, ImgSaveWritesThePictureAndRefusesWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    const QString target = dir.filePath("shot.bmp");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous contents");
    old.close();

    // No picture: refused with a question, the old file stays.
    answers = {true};
    ASSERT_TRUE(run("IMGSAVE \"shot.bmp\"\r\nSEND \"after\\r\"\r\n"));
    EXPECT_EQ(questions, QStringList{MacroInterpreter::kNoPicture});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous contents"));
    f.close();

    // GETBMP captures the reader's picture over the TCP link and the run goes on to save it.
    questions.clear();
    ASSERT_TRUE(run("GETBMP\r\nIMGSAVE \"shot.bmp\"\r\n"));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(sim.picturesStarted(), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sim.lastPicture());
}

TEST_F(MacroInWindow, UploadSendsACommandFileAndFopenBuABinaryOne)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    writeMacro("cmds.s", "?ver\r\nLON\r\n");
    writeMacro("raw.bin", QByteArray("\x01\x02\r\n\x00\xff", 6));
    ASSERT_TRUE(run("UPLOAD \"cmds.s\"\r\nSEND \"mid\\r\"\r\nFOPEN \"raw.bin\" BU\r\nFOPEN \"cmds.s\" UPLOAD\r\n"
                    "SEND \"after\\r\"\r\n"));
    // Each line as the file sender frames it, the binary file byte for byte, and the macro
    // goes on only once each file is out.
    const QByteArray lines("?ver\rLON\r");
    EXPECT_EQ(received(), lines + "mid\r" + QByteArray("\x01\x02\r\n\x00\xff", 6) + lines + "after\r");
}

TEST_F(MacroInWindow, StopMacroStopsTheFileItStarted)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "CMD" + QByteArray::number(i) + "\r\n";
    writeMacro("big.s", big);
    chosen << writeMacro("up.prm", "UPLOAD \"big.s\"\r\nSEND \"after\\r\"\r\n");
    w->dispatcher().ClickCommandMenu("$$ExecMacro$$");
    ASSERT_TRUE(EventPump::waitUntil([&] { return w->transfers().running(); }, 3000));
    Child<QPushButton>(*w, "cmdMacro")->click();
    EXPECT_FALSE(state.MacroRunning);
    ASSERT_TRUE(EventPump::waitUntil([&] { return !w->transfers().running(); }, 3000));
    const QByteArray bytes = received();
    EXPECT_LT(bytes.size(), big.size());
    EXPECT_FALSE(bytes.contains("after"));
}

// Cancel of the transfer a macro started ends the macro as well: the bar goes and the next
// macro runs.
TEST_F(MacroInWindow, CancelOfAMacrosFileSendEndsTheMacro)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += "CMD" + QByteArray::number(i) + "\r\n";
    writeMacro("big.s", big);
    for (const char* statement : {"UPLOAD \"big.s\"", "FOPEN \"big.s\" BU"}) {
        SCOPED_TRACE(statement);
        chosen << writeMacro("up.prm", QByteArray(statement) + "\r\nSEND \"after\\r\"\r\n");
        w->dispatcher().ClickCommandMenu("$$ExecMacro$$");
        ASSERT_TRUE(EventPump::waitUntil([&] { return w->transfers().running(); }, 3000));
        w->transfers().cancel();
        ASSERT_TRUE(EventPump::waitUntil([&] { return !w->transfers().running(); }, 5000));
        EXPECT_TRUE(EventPump::waitUntil([&] { return Child<MacroBar>(*w, "picTool1")->isHidden(); }, 3000));
        sim.clearLog();
        ASSERT_TRUE(run("SEND \"again\\r\"\r\n"));
        const QByteArray bytes = received();
        EXPECT_TRUE(bytes.contains("again\r"));
        EXPECT_FALSE(bytes.contains("after"));
    }
}

TEST_F(MacroInWindow, SaveWritesTheConfigurationAndTheRunGoesOn)
{
    const ScopedEnvFolder tmp{"TMPDIR"}; // the dump's private folder goes under a folder of ours
    ASSERT_NO_FATAL_FAILURE(openTcp());
    w->configSave().setConverterPath(QStringLiteral(VELTRIM_PROGRAM_DIR "/Statwright"));
    ASSERT_TRUE(run("SAVE \"conf.s\"\r\nSEND \"after\\r\"\r\n", 40000));
    QFile saved(dir.filePath("conf.s"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("GOOUT=1\r\n"));
    // The status queries go first, the macro's next line only after the save.
    const QByteArray bytes = received();
    EXPECT_TRUE(bytes.startsWith("\r?ver\r"));
    EXPECT_TRUE(bytes.endsWith("\r?LAN\rafter\r"));
}

// NSEND of a key that starts a long job waits for the job as a synchronous call would: the
// save gets the reader's replies, and the macro goes on only once the job has ended.
TEST_F(MacroInWindow, NsendOfAKeyThatStartsAJobWaitsForIt)
{
    const ScopedEnvFolder tmp{"TMPDIR"}; // the dump's private folder goes under a folder of ours
    ASSERT_NO_FATAL_FAILURE(openTcp());
    w->configSave().setConverterPath(QStringLiteral(VELTRIM_PROGRAM_DIR "/Statwright"));
    const QString target = dir.filePath("nsend.S");
    w->configSaveHost().askFile = [&] { return target; };
    ASSERT_TRUE(run("NSEND \"$$SaveConfig$$\"\r\nSEND \"after\\r\"\r\n", 40000));
    EXPECT_TRUE(ReadAll(target).contains("GOOUT=1\r\n")) << w->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(w->statusBar()->currentMessage().contains("nothing was saved"));
    EXPECT_TRUE(received().endsWith("\r?LAN\rafter\r"));
    EXPECT_EQ(state.ReplyCapture, 0);

    const QString commands = writeMacro("cmds.s", "LON\r\nLOFF\r\n");
    w->fileSendHost().askFile = [&](const QString&, const QStringList&, int) { return commands; };
    sim.clearLog();
    ASSERT_TRUE(run("NSEND \"###Send Text###\"\r\nSEND \"after\\r\"\r\n"));
    EXPECT_TRUE(received().endsWith("LON\rLOFF\rafter\r"));
    EXPECT_EQ(state.ReplyCapture, 0);
}

TEST_F(MacroInWindow, ProtocolAndSpeedOnAPseudoTerminal)
{
    ASSERT_NO_FATAL_FAILURE(openPty("9600,N,8,1"));
    ASSERT_TRUE(run("PROTOCOL \"N83\"\r\nSEND \"a\\r\"\r\nSPEED 19200\r\n"
                    "TIMEOUT 2\r\nSEND \"?ver\\r\"\r\nCASE \"NG\" \"NG\" \"SysVer\"\r\nGOTO BAD GOOD LATE\r\n"
                    "BAD:\r\nEND\r\nLATE:\r\nEND\r\nGOOD:\r\nSPEED 300\r\n"
                    "PROTOCOL \"X71\"\r\nSEND \"c\\r\"\r\n",
                    15000));
    EXPECT_EQ(state.settings.SerialSettings, "19200,N,8,2");
    EXPECT_EQ(state.LinkState, "OK");
    // The malformed code was refused before the link was touched; "No" ended the run.
    EXPECT_EQ(questions, QStringList{MacroInterpreter::kProtocolInvalid});
    // The reply came over the reopened port at the new speed; 300 is no speed of the command
    // menu, so it goes out as a command, echoed and framed.
    EXPECT_EQ(received(ReaderSimulator::Link::Pty), QByteArray("a\r?ver\r\r300bps\r"));
}

TEST_F(MacroInWindow, GeneratedMacroTextRunsLikeAFile)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    ASSERT_TRUE(w->macro().RunMacroText("SEND \"gen\\r\"\r\nWAIT 0.1\r\nSEND \"done\\r\"", "update script"));
    EXPECT_FALSE(Child<MacroBar>(*w, "picTool1")->isHidden());
    EXPECT_FALSE(w->macro().RunMacroText("SEND \"second\\r\""));
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(received(), QByteArray("gen\rdone\r"));
}

TEST_F(MacroInWindow, F8AndTheToolsMenuStartAMacro)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    chosen << writeMacro("f8.prm", "SEND \"f8\\r\"\r\n");
    Child<QCheckBox>(*w, "chkPacked")->setChecked(false);
    Child<QCheckBox>(*w, "chkDelay")->setChecked(true);
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F8);
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(received(), QByteArray("f8\r"));

    QAction* item = nullptr;
    for (QAction* a : w->findChild<QMenu*>("mnuTools")->actions())
        if (a->data().toString() == "$$ExecMacro$$")
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "&Macro");
    ASSERT_TRUE(item->isEnabled());
    chosen << writeMacro("menu.prm", "SEND \"menu\\r\"\r\n");
    item->trigger();
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(received(), QByteArray("f8\rmenu\r"));
    // A run from the menu leaves the pacing it chose: packed, without the 1 ms delay.
    EXPECT_TRUE(Child<QCheckBox>(*w, "chkPacked")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(*w, "chkDelay")->isChecked());
}

TEST_F(MacroInWindow, KeyWaitTakesTheTypedKey)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    chosen << writeMacro("keys.prm",
                         "KEYWAIT K\r\nIF K == \"y\" then YES\r\nSEND \"no\\r\"\r\nEND\r\n"
                         "YES:\r\nKEYWAIT K\r\nIF K == \"\\r\" then ENTER\r\nEND\r\nENTER:\r\nSEND \"enter\\r\"\r\n");
    w->dispatcher().ClickCommandMenu("$$ExecMacro$$");
    ASSERT_TRUE(state.MacroRunning);
    EventPump::sleepMs(100);
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Y);
    EventPump::sleepMs(100);
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Return);
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(received(), QByteArray("enter\r"));
    // The typed keys went to the macro, not into the transmit box.
    EXPECT_TRUE(Child<QLineEdit>(*w, "txtTxData")->text().isEmpty());
}

TEST_F(MacroInWindow, TheDocumentedExampleRunsAsDescribed)
{
    QFile doc(VELTRIM_SOURCE_DIR "/docs/macros.md");
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype from = text.indexOf("```\n", text.indexOf("## Example")) + 4;
    QString macro = text.mid(from, text.indexOf("```", from) - from);
    const QString log = dir.filePath("example.log");
    macro.replace("/tmp/run.log", log);
    ASSERT_NO_FATAL_FAILURE(openTcp());
    ASSERT_TRUE(run(macro.toUtf8()));
    EXPECT_TRUE(questions.isEmpty()) << questions.join("|").toStdString();
    EXPECT_EQ(received(), QByteArray("?ver\r\r?\r"));
    w->log().close();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray logged = f.readAll();
    EXPECT_TRUE(logged.contains("version read after \r\n00:00:0")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("never shown"));
    EXPECT_FALSE(logged.contains("NG"));
}

TEST_F(MacroInWindow, TheQuestionBoxAnswersAndGoesAwayWithTheRun)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    w->macro().setPrompts(WindowMacroHost::standardPrompts(w.get(), "Veltrim"));
    ASSERT_TRUE(w->macro().RunMacroText("BOGUS\r\nSEND \"yes\\r\"\r\nALSO\r\nSEND \"no\\r\"\r\n"));
    auto box = [&] { return w->findChild<QMessageBox*>(WindowMacroHost::kQuestionName); };
    ASSERT_TRUE(EventPump::waitUntil([&] { return box() && box()->isVisible(); }, 2000));
    EXPECT_EQ(box()->text(), QString::fromUtf8("BOGUS は未定義のコマンドです。続行しますか？"));
    EXPECT_EQ(box()->icon(), QMessageBox::Warning);
    box()->button(QMessageBox::Yes)->click();
    // The second question is left open; Stop Macro takes it away with the run.
    ASSERT_TRUE(
        EventPump::waitUntil([&] { return box() && box()->isVisible() && box()->text().startsWith("ALSO"); }, 2000));
    Child<QPushButton>(*w, "cmdMacro")->click();
    EXPECT_FALSE(state.MacroRunning);
    EXPECT_TRUE(EventPump::waitUntil([&] { return !box() || !box()->isVisible(); }, 2000));
    EXPECT_EQ(received(), QByteArray("yes\r"));
}
