#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "program/startup.h"
#include "commands/commandbuttons.h"
#include "commands/commandtoolbars.h"
#include "hextool/hexcheck.h"
#include "network/readerserver.h"
#include "link/linkcontrol.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"
#include "readersimulator.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// COM n is the simulator's pseudo-terminal for as long as this lives.
struct PtyPort {
    QTemporaryDir folder;
    PtyPort(const ReaderSimulator& sim, int n)
    {
        qputenv("VELTRIM_PORTS_DIR", folder.path().toUtf8());
        QFile::link(sim.ptySlavePath(), folder.filePath(QStringLiteral("COM%1").arg(n)));
    }
    ~PtyPort() { qunsetenv("VELTRIM_PORTS_DIR"); }
};

// The real window against the simulator, on loopback or a pseudo-terminal only: the settings
// defaults name a reader subnet that tests must never reach.
struct WindowAgainstSimulator : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    std::unique_ptr<PtyPort> port;
    QTemporaryDir dir;
    std::unique_ptr<frmTerm> w;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
    }

    void makeWindow() { w = std::make_unique<frmTerm>(state); }

    // A TCP client link to the simulator, connected.
    void openTcp()
    {
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemotePort = sim.tcpPort();
        makeWindow();
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000));
    }

    // The simulator's pseudo-terminal as COM `com`, opened as link `kind` (0 RS-232C, 1 USB).
    void openPty(int kind, int com, const char* frame = nullptr)
    {
        ASSERT_TRUE(sim.openPty());
        port = std::make_unique<PtyPort>(sim, com);
        state.settings.InterfaceKind = kind;
        state.settings.ComPortNumber = com;
        if (frame)
            state.settings.SerialSettings = QString::fromLatin1(frame);
        makeWindow();
    }

    // Start-up as the program does it, from a settings file.
    void startFromSettings(const QByteArray& text)
    {
        const QString path = dir.filePath("Veltrim.ini");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        Startup::PrepareSettings(state, "\"" + path + "\"", "/nonexistent/Veltrim.ini");
        makeWindow();
    }

    void type(const QString& command)
    {
        Child<QLineEdit>(*w, "txtTxData")->setText(command);
        QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Return);
    }

    bool waitForText(const QString& needle)
    {
        return EventPump::waitUntil([&] { return w->views().txtRxData->toPlainText().contains(needle); }, 3000);
    }

    bool waitForControlView(const QString& needle)
    {
        return EventPump::waitUntil([&] { return w->views().rtfRxData->toPlainText().contains(needle); }, 3000);
    }

    QString label(const char* name) { return Child<QLabel>(*w, name)->text(); }
};

} // namespace

TEST_F(WindowAgainstSimulator, TcpClientCommandAndReply)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    ASSERT_EQ(state.LinkState, "OK");
    type("?ver");
    ASSERT_TRUE(waitForText("Sys"));
    EXPECT_EQ(sim.commandTexts().value(0), QByteArray("?ver"));
    // Control characters appear as red tags in the other view.
    type("SIM:CTRL");
    ASSERT_TRUE(waitForControlView("[02]AB[03]"));

    // The reader going away shows the link down.
    sim.disconnectTcpClients();
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
}

TEST_F(WindowAgainstSimulator, SerialLinkOverAPseudoTerminal)
{
    state.settings.JapaneseSystem = 1;
    ASSERT_NO_FATAL_FAILURE(openPty(0, 7, "38400,E,7,1"));
    ASSERT_EQ(state.LinkState, "OK");

    // A Shift-JIS text split inside a character still shows whole.
    type("SIM:SJIS");
    ASSERT_TRUE(waitForText(QString::fromUtf8("日本語")));

    // ACK protocol: each terminator the reader sends is acknowledged.
    sim.setAckMode(true);
    Child<QCheckBox>(*w, "chkACK")->setChecked(true);
    const int before = sim.acksReceived();
    type("?ver");
    ASSERT_TRUE(waitForText("Sys"));
    EXPECT_TRUE(EventPump::waitUntil([&] { return sim.acksReceived() > before; }, 3000));
    EXPECT_EQ(sim.acksReceived() - before, sim.terminatorsSent() - before);

    // The pty's peer vanishing closes the link without hanging.
    sim.closePty();
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
}

TEST_F(WindowAgainstSimulator, UdpQueryAndReply)
{
    ASSERT_TRUE(sim.bindUdp(0));
    state.settings.InterfaceKind = 4;
    makeWindow();
    w->link().fncUDP_Close();
    w->link().udpRemotePort = sim.udpPort();
    w->link().fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    type("?ver");
    EXPECT_TRUE(waitForText("Sys"));
}

TEST_F(WindowAgainstSimulator, StartsFromASettingsFileAndConnects)
{
    ASSERT_TRUE(sim.listenTcp(0));
    ASSERT_NO_FATAL_FAILURE(startFromSettings("Interface=3\r\nTCPADDR=127.0.0.1\r\nTCPPORT=" +
                                              QByteArray::number(sim.tcpPort()) + "\r\nUDPADDR=127.0.0.1\r\n"));
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w->linkView().linkTooltip(), "TCP Connect");
    EXPECT_EQ(label("lblPortName"), "TCP Client");
    EXPECT_EQ(label("lblState"), "Connect");
    EXPECT_EQ(label("lblAddress"), QString("127.0.0.1:%1").arg(sim.tcpPort()));
    EXPECT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000));
}

TEST_F(WindowAgainstSimulator, ServersAcceptConnectionsOnTheirPorts)
{
    // The ports come from the settings file, so they have to be chosen before the window
    // starts; a port found free may be taken by a test running beside before the window
    // listens on it. The window then starts with its servers closed, and the start is tried
    // again on other ports.
    quint16 bar = 0, bmp = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        w.reset();
        {
            QTcpServer a, b;
            ASSERT_TRUE(a.listen(QHostAddress::LocalHost, 0));
            ASSERT_TRUE(b.listen(QHostAddress::LocalHost, 0));
            bar = a.serverPort();
            bmp = b.serverPort();
        }
        ASSERT_NO_FATAL_FAILURE(
            startFromSettings("Interface=5\nUDPADDR=127.0.0.1\nTCPADDR=127.0.0.1\nBARPORT=" + QByteArray::number(bar) +
                              "\nBMPPORT=" + QByteArray::number(bmp) + "\n"));
        if (state.LinkState == "OK")
            break;
    }
    ASSERT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w->link().wsBAR0()->serverPort(), bar);
    EXPECT_EQ(w->link().wsBMP0()->serverPort(), bmp);
    EXPECT_EQ(w->linkView().linkTooltip(), "TCP Server Opened");
    EXPECT_FALSE(Child<QLineEdit>(*w, "txtTxData")->isEnabled());
    for (quint16 p : {bar, bmp}) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, p);
        EXPECT_TRUE(EventPump::waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }, 2000));
    }
}

TEST_F(WindowAgainstSimulator, Rs232FromSettingsOnAPseudoTerminalShowsThePortPanel)
{
    ASSERT_TRUE(sim.openPty());
    port = std::make_unique<PtyPort>(sim, 12);
    ASSERT_NO_FATAL_FAILURE(
        startFromSettings("Interface=0\nCOM=12\nFrame=9600,E,7,1.5\nUDPADDR=127.0.0.1\nTCPADDR=127.0.0.1\n"));
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w->linkView().linkTooltip(), "RS232C Connect COM12");
    EXPECT_EQ(label("lblPortName"), "COM12");
    EXPECT_EQ(label("lblSpeed"), "9600");
    EXPECT_EQ(label("lblParity"), "Even");
    EXPECT_EQ(label("lblDataBits"), "7");
    EXPECT_EQ(label("lblStopBits"), "1.5");
    w->fncComm_Close();
    EXPECT_EQ(w->linkView().linkTooltip(), "RS232C Disconnect COM12");
    EXPECT_EQ(label("lblState"), "Disconnect");
}

TEST_F(WindowAgainstSimulator, HexToolChecksWhatTheReaderSent)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());

    // Hidden, the tool collects nothing.
    sim.sendToAll("ignored\r");
    ASSERT_TRUE(waitForText("ignored"));
    EXPECT_TRUE(state.HexCaptureStream.isEmpty());

    w->ShowHexTool();
    sim.sendToAll(QByteArray("\x02"
                             "ABC\x40",
                             5)); // STX "ABC" and its LRC
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.HexCaptureStream.size() == 5; }, 2000));
    frmHEX& hex = w->hexToolWindow();
    hex.RunKey("##LRC##");
    EXPECT_EQ(hex.checker().resultText, "LRC(BCC) OK");
    EXPECT_EQ(hex.checker().ok, 1);
    EXPECT_EQ(hex.checker().buffer, QByteArray("\x02"
                                               "ABC\x40",
                                               5));

    // "##NAK##" goes to the reader at once.
    sim.clearLog();
    hex.RunKey("##NAK##");
    EXPECT_TRUE(
        EventPump::waitUntil([&] { return sim.rawReceived(ReaderSimulator::Link::Tcp).contains('\x15'); }, 2000));
}

TEST_F(WindowAgainstSimulator, EveryToolbarCommandReachesTheReaderFramed)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());
    QList<QByteArray> expected;
    for (int t = 0; t < 5; ++t) {
        state.settings.ModelFamily = t;
        w->Activate();
        auto& buttons = w->commandToolbars().model().buttons(t);
        for (int b = 0; b < static_cast<int>(buttons.size()); ++b) {
            const QString key = buttons[b].clickKey();
            const bool reader = !key.isEmpty() && !CommandDispatcher::isInternalKey(key) && !key.endsWith("bps") &&
                                !CommandToolbarModel::setupKeys().contains(key) && key != "SetupCancel" &&
                                key != "View Select";
            if (!reader)
                continue;
            expected << key.toLatin1();
            w->commandToolbars().clickButton(t, b);
        }
    }
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().size() >= expected.size(); }, 5000));
    EXPECT_EQ(sim.commandTexts(), expected);
    // Framed: CR before and after every command on the wire.
    EXPECT_TRUE(sim.rawReceived(ReaderSimulator::Link::Tcp).startsWith("\r" + expected.first() + "\r"));
}

TEST_F(WindowAgainstSimulator, SpeedChangeReopensTheSerialLink)
{
    ASSERT_NO_FATAL_FAILURE(openPty(0, 3, "9600,E,7,1"));
    ASSERT_EQ(state.LinkState, "OK");
    w->ClickCommandMenu("115200bps");
    EXPECT_EQ(state.settings.SerialSettings, "115200,E,7,1");
    // The link reopens on a timer; the window goes on meanwhile.
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "OK"; }, 5000));
    EXPECT_EQ(w->link().comRS232C()->settings(), "115200,E,7,1");
    EXPECT_TRUE(Child<QAction>(*w, "mnu115k")->isChecked());
    type("?ver");
    EXPECT_TRUE(waitForText("Sys"));
}

TEST_F(WindowAgainstSimulator, UsbFixedPortOverAPseudoTerminal)
{
    ASSERT_NO_FATAL_FAILURE(openPty(1, 40));
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w->linkView().linkTooltip(), "USB Connect COM40");
    type("?ver");
    EXPECT_TRUE(waitForText("?ver\nReaderSim SysVer")); // the echo, then the reply
    w->fncComm_Close();
    EXPECT_EQ(w->linkView().linkTooltip(), "USB Disconnect COM40");
    EXPECT_EQ(label("lblState"), "Disconnect");
}

TEST_F(WindowAgainstSimulator, ControlBytesNulAndReplyCaptureOverTcp)
{
    ASSERT_NO_FATAL_FAILURE(openTcp());

    // 02 41 42 03 1B 06 00 7F 0D: tags in the control-code view, no NUL in the plain view.
    type("SIM:CTRL");
    ASSERT_TRUE(waitForControlView("[7F]"));
    EXPECT_TRUE(w->views().rtfRxData->toPlainText().contains("[02]AB[03][1B][06][00][7F]"));
    EXPECT_FALSE(w->views().txtRxData->toPlainText().contains(QChar(0)));

    // While a program operation collects replies nothing is shown.
    const QString shown = w->views().txtRxData->toPlainText();
    state.ReplyCapture = 1;
    w->ClickCommandMenu("?ver");
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.CapturedReplies.contains("Sys"); }, 3000));
    EXPECT_EQ(w->views().txtRxData->toPlainText(), shown);
    state.ReplyCapture = 0;
}
