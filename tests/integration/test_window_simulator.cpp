#include "app/appstate.h"
#include "app/eventpump.h"
#include "app/startup.h"
#include "link/receivepath.h"
#include "commands/commandbuttons.h"
#include "commands/commandtoolbars.h"
#include "hextool/hexcheck.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/portinfopanel.h"
#include "mainwindow/rxviews.h"
#include "readersimulator.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include "children.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

void Type(frmTerm& w, const QString& command)
{
    Child<QLineEdit>(w, "txtTxData")->setText(command);
    QTest::keyClick(Child<QLineEdit>(w, "txtTxData"), Qt::Key_Return);
}

bool WaitForText(frmTerm& w, const QString& needle)
{
    return EventPump::waitUntil([&] { return w.views().txtRxData->toPlainText().contains(needle); }, 3000);
}

// Settings for a TCP client link to the simulator.
void PointAtSimulatorTcp(AppState& state, const ReaderSimulator& sim)
{
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemoteAddress = "127.0.0.1";
    state.settings.TcpRemotePort = sim.tcpPort();
    state.settings.JapaneseSystem = 0;
}

// The window's TCP client has reached the simulator.
bool ReaderConnected(const ReaderSimulator& sim)
{
    return EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000);
}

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

} // namespace

TEST(WindowAgainstSimulator, TcpClientCommandAndReply)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    AppState state;
    PointAtSimulatorTcp(state, sim);
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");
    Type(w, "?ver");
    ASSERT_TRUE(WaitForText(w, "Sys"));
    EXPECT_EQ(sim.commandTexts().value(0), QByteArray("?ver"));
    // Control characters appear as red tags in the other view.
    Type(w, "SIM:CTRL");
    ASSERT_TRUE(EventPump::waitUntil([&] { return w.views().rtfRxData->toPlainText().contains("[02]AB[03]"); }, 3000));

    // The reader going away shows the link down.
    sim.disconnectTcpClients();
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
}

TEST(WindowAgainstSimulator, SerialLinkOverAPseudoTerminal)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    const PtyPort port(sim, 7);

    AppState state;
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 7;
    state.settings.SerialSettings = "38400,E,7,1";
    state.settings.JapaneseSystem = 1;
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");

    // A Shift-JIS text split inside a character still shows whole.
    Type(w, "SIM:SJIS");
    ASSERT_TRUE(WaitForText(w, QString::fromUtf8("日本語")));

    // ACK protocol: each terminator the reader sends is acknowledged.
    sim.setAckMode(true);
    Child<QCheckBox>(w, "chkACK")->setChecked(true);
    const int before = sim.acksReceived();
    Type(w, "?ver");
    ASSERT_TRUE(WaitForText(w, "Sys"));
    EXPECT_TRUE(EventPump::waitUntil([&] { return sim.acksReceived() > before; }, 3000));
    EXPECT_EQ(sim.acksReceived() - before, sim.terminatorsSent() - before);

    // The pty's peer vanishing closes the link without hanging.
    sim.closePty();
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
}

TEST(WindowAgainstSimulator, UdpQueryAndReply)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.bindUdp(0));
    AppState state;
    state.settings.InterfaceKind = 4;
    state.settings.UdpRemoteAddress = "127.0.0.1";
    state.settings.JapaneseSystem = 0;
    frmTerm w(state);
    w.link().fncUDP_Close();
    w.link().udpRemotePort = sim.udpPort();
    w.link().fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    Type(w, "?ver");
    EXPECT_TRUE(WaitForText(w, "Sys"));
}

namespace {

QString WriteSettings(QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("Veltrim.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

TEST(WindowAgainstSimulator, StartsFromASettingsFileAndConnects)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    QTemporaryDir dir;
    const QString ini = WriteSettings(dir, "Interface=3\r\nTCPADDR=127.0.0.1\r\nTCPPORT=" +
                                               QByteArray::number(sim.tcpPort()) + "\r\nUDPADDR=127.0.0.1\r\n");
    AppState state;
    Startup::PrepareSettings(state, "\"" + ini + "\"", "/nonexistent/Veltrim.ini");
    frmTerm w(state);
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w.linkTooltip(), "TCP Connect");
    EXPECT_EQ(Child<QLabel>(w, "lblPortName")->text(), "TCP Client");
    EXPECT_EQ(Child<QLabel>(w, "lblState")->text(), "Connect");
    EXPECT_EQ(Child<QLabel>(w, "lblAddress")->text(), QString("127.0.0.1:%1").arg(sim.tcpPort()));
    EXPECT_TRUE(ReaderConnected(sim));
}

TEST(WindowAgainstSimulator, ServersAcceptConnectionsOnTheirPorts)
{
    QTcpServer a, b;   // two free ports, released for the window to take
    ASSERT_TRUE(a.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(b.listen(QHostAddress::LocalHost, 0));
    const quint16 bar = a.serverPort(), bmp = b.serverPort();
    a.close();
    b.close();
    QTemporaryDir dir;
    const QString ini = WriteSettings(dir, "Interface=5\nUDPADDR=127.0.0.1\nTCPADDR=127.0.0.1\nBARPORT=" +
                                               QByteArray::number(bar) + "\nBMPPORT=" + QByteArray::number(bmp) + "\n");
    AppState state;
    Startup::PrepareSettings(state, ini, "/nonexistent/Veltrim.ini");
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w.linkTooltip(), "TCP Server Opened");
    EXPECT_FALSE(Child<QLineEdit>(w, "txtTxData")->isEnabled());
    for (quint16 port : {bar, bmp}) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(EventPump::waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }, 2000));
    }
}

TEST(WindowAgainstSimulator, Rs232FromSettingsOnAPseudoTerminalShowsThePortPanel)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    const PtyPort port(sim, 12);
    QTemporaryDir dir;
    const QString ini = WriteSettings(dir, "Interface=0\nCOM=12\nFrame=9600,E,7,1.5\nUDPADDR=127.0.0.1\nTCPADDR=127.0.0.1\n");
    AppState state;
    Startup::PrepareSettings(state, ini, "/nonexistent/Veltrim.ini");
    frmTerm w(state);
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w.linkTooltip(), "RS232C Connect COM12");
    EXPECT_EQ(Child<QLabel>(w, "lblPortName")->text(), "COM12");
    EXPECT_EQ(Child<QLabel>(w, "lblSpeed")->text(), "9600");
    EXPECT_EQ(Child<QLabel>(w, "lblParity")->text(), "Even");
    EXPECT_EQ(Child<QLabel>(w, "lblDataBits")->text(), "7");
    EXPECT_EQ(Child<QLabel>(w, "lblStopBits")->text(), "1.5");
    w.fncComm_Close();
    EXPECT_EQ(w.linkTooltip(), "RS232C Disconnect COM12");
    EXPECT_EQ(Child<QLabel>(w, "lblState")->text(), "Disconnect");
}

TEST(WindowAgainstSimulator, HexToolChecksWhatTheReaderSent)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    AppState state;
    PointAtSimulatorTcp(state, sim);
    frmTerm w(state);
    ASSERT_TRUE(ReaderConnected(sim));

    // Hidden, the tool collects nothing.
    sim.sendToAll("ignored\r");
    ASSERT_TRUE(WaitForText(w, "ignored"));
    EXPECT_TRUE(state.HexCaptureStream.isEmpty());

    w.ShowHexTool();
    sim.sendToAll(QByteArray("\x02" "ABC\x40", 5));   // STX "ABC" and its LRC
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.HexCaptureStream.size() == 5; }, 2000));
    w.hexToolWindow().RunKey("##LRC##");
    EXPECT_EQ(w.hexToolWindow().checker().resultText, "LRC(BCC) OK");
    EXPECT_EQ(w.hexToolWindow().checker().ok, 1);
    EXPECT_EQ(w.hexToolWindow().checker().buffer, QByteArray("\x02" "ABC\x40", 5));

    // "##NAK##" goes to the reader at once.
    sim.clearLog();
    w.hexToolWindow().RunKey("##NAK##");
    EXPECT_TRUE(EventPump::waitUntil([&] { return sim.rawReceived(ReaderSimulator::Link::Tcp).contains('\x15'); }, 2000));
}

TEST(WindowAgainstSimulator, EveryToolbarCommandReachesTheReaderFramed)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    AppState state;
    PointAtSimulatorTcp(state, sim);
    frmTerm w(state);
    ASSERT_TRUE(ReaderConnected(sim));

    QList<QByteArray> expected;
    for (int t = 0; t < 5; ++t) {
        state.settings.ModelFamily = t;
        w.Activate();
        auto& buttons = w.commandToolbars().model().buttons(t);
        for (int b = 0; b < static_cast<int>(buttons.size()); ++b) {
            const QString key = buttons[b].clickKey();
            const bool reader = !key.isEmpty() && !key.startsWith("$$") && !key.startsWith("###") &&
                                !key.endsWith("bps") && !CommandToolbarModel::setupKeys().contains(key) &&
                                key != "SetupCancel" && key != "View Select";
            if (!reader)
                continue;
            expected << key.toLatin1();
            w.commandToolbars().clickButton(t, b);
        }
    }
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().size() >= expected.size(); }, 5000));
    EXPECT_EQ(sim.commandTexts(), expected);
    // Framed: CR before and after every command on the wire.
    EXPECT_TRUE(sim.rawReceived(ReaderSimulator::Link::Tcp).startsWith("\r" + expected.first() + "\r"));
}

TEST(WindowAgainstSimulator, SpeedChangeReopensTheSerialLink)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    const PtyPort port(sim, 3);
    AppState state;
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 3;
    state.settings.SerialSettings = "9600,E,7,1";
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");
    w.ClickCommandMenu("115200bps");
    EXPECT_EQ(state.settings.SerialSettings, "115200,E,7,1");
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w.link().comRS232C()->settings(), "115200,E,7,1");
    EXPECT_TRUE(Child<QAction>(w, "mnu115k")->isChecked());
    Type(w, "?ver");
    EXPECT_TRUE(WaitForText(w, "Sys"));
}

TEST(WindowAgainstSimulator, UsbFixedPortOverAPseudoTerminal)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    const PtyPort port(sim, 40);
    AppState state;
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 40;
    state.settings.JapaneseSystem = 0;
    frmTerm w(state);
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(w.linkTooltip(), "USB Connect COM40");
    Type(w, "?ver");
    EXPECT_TRUE(WaitForText(w, "?ver\nReaderSim SysVer"));   // the echo, then the reply
    w.fncComm_Close();
    EXPECT_EQ(w.linkTooltip(), "USB Disconnect COM40");
    EXPECT_EQ(Child<QLabel>(w, "lblState")->text(), "Disconnect");
}

TEST(WindowAgainstSimulator, ControlBytesNulAndReplyCaptureOverTcp)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    AppState state;
    PointAtSimulatorTcp(state, sim);
    frmTerm w(state);
    ASSERT_TRUE(ReaderConnected(sim));

    // 02 41 42 03 1B 06 00 7F 0D: tags in the control-code view, no NUL in the plain view.
    Type(w, "SIM:CTRL");
    ASSERT_TRUE(EventPump::waitUntil([&] { return w.views().rtfRxData->toPlainText().contains("[7F]"); }, 3000));
    EXPECT_TRUE(w.views().rtfRxData->toPlainText().contains("[02]AB[03][1B][06][00][7F]"));
    EXPECT_FALSE(w.views().txtRxData->toPlainText().contains(QChar(0)));

    // While a program operation collects replies nothing is shown.
    const QString shown = w.views().txtRxData->toPlainText();
    state.ReplyCapture = 1;
    w.ClickCommandMenu("?ver");
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.CapturedReplies.contains("Sys"); }, 3000));
    EXPECT_EQ(w.views().txtRxData->toPlainText(), shown);
    state.ReplyCapture = 0;
}
