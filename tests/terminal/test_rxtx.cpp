/*
 * Tests the terminal's receive and transmit sides. RxText view transforms and lead-byte checks and
 * Framing helpers are called directly. A fixture wires ReceivePath and TransmitPath to a
 * LinkControl over fake serial ports, and real loopback TCP and UDP sockets stand in for network
 * readers. Network cases pump events with EventPump::waitUntil until the bytes arrive or 2000 ms
 * pass. Reader-list parsing and serial error handling are also covered.
 */
#include "fakelinkview.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "link/fakeserialport.h"
#include "link/framing.h"
#include "link/linkcontrol.h"
#include "link/receivepath.h"
#include "link/rxtext.h"
#include "link/transmitpath.h"
#include "mainwindow/readerlist.h"
#include "readersimulator.h"

#include <QRegularExpression>

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

TEST(RxText, ViewsTransformControlCharacters)
{
    // The explicit length 6 keeps the chunk exactly these six Latin-1 characters.
    const QString chunk = QString::fromLatin1("\x02" "AB\x03\r\n", 6);
    EXPECT_EQ(RxText::ForPlainView(chunk), QString::fromLatin1("\x02" "AB\x03\r\n", 6));
    QString shown;
    for (const auto& run : RxText::ForControlView(chunk))
        shown += run.control ? "<" + run.text + ">" : run.text;
    // STX and ETX come back as bracketed hex runs marked control. CR and LF stay ordinary text in
    // the control view.
    EXPECT_EQ(shown, "<[02]>AB<[03]>\r\n");

    // NUL is dropped from the plain view but shown as [00] in the control view. DEL stays in the
    // plain view and is marked [7F] in the control view.
    const QString withNul = QString(QChar(0)) + "x\x7f";
    EXPECT_EQ(RxText::ForPlainView(withNul), QString("x\x7f"));
    shown.clear();
    for (const auto& run : RxText::ForControlView(withNul))
        shown += run.control ? "<" + run.text + ">" : run.text;
    EXPECT_EQ(shown, "<[00]>x<[7F]>");

    EXPECT_EQ(RxText::CountTerminators("a\rb\rc\r", "\r"), 3);
    // Trace: removing the "\r\n" at offset 1 leaves "\r\n" again, made of the first CR and the
    // last LF, so the count reaches 2.
    EXPECT_EQ(RxText::CountTerminators("\r\r\n\n", "\r\n"), 2);   // a removal exposes another
    // An empty terminator counts nothing.
    EXPECT_EQ(RxText::CountTerminators("abc", ""), 0);
}

TEST(RxText, LeadByteTestLooksAtTheLastFourBytes)
{
    struct Case { QByteArray bytes; bool split; };
    // A string ending in a lead byte (0x82, 0xE0) is split. A lead followed by its trail is whole.
    // In "\x82\xA0\x82" the complete pair is followed by a fresh lead, so it is split again.
    const Case cases[] = {
        {"AB\x82", true},
        {"AB\x82\xA0", false},          // a whole double-byte character
        {"\x82\xA0\x82", true},
        {"\xE0", true},
        {"\xF0", false},                // outside the lead ranges the readers use
        {"", false},
        {"abc\x81\x40\x81", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RxText::EndsWithLeadByte(c.bytes), c.split) << c.bytes.toHex().toStdString();
}

TEST(Framing, BoxesPresetsHexLinesHistoryAndKeyFilters)
{
    // A box holds two hex digits: one digit gains a leading zero, and zero in either form means an
    // empty box.
    EXPECT_EQ(Framing::NormaliseBox("2"), "02");
    EXPECT_EQ(Framing::NormaliseBox("00"), "");
    EXPECT_EQ(Framing::NormaliseBox("0"), "");
    EXPECT_EQ(Framing::NormaliseBox("1B"), "1B");

    QByteArray h, t;
    // With all boxes empty and both flags off, CR is used as both header and terminator. Setting
    // either flag leaves the header empty.
    Framing::Recompute({"", ""}, {"0D", "0A"}, false, false, h, t);
    EXPECT_EQ(h, "");
    EXPECT_EQ(t, "\r\n");
    Framing::Recompute({"", ""}, {"", ""}, false, false, h, t);
    EXPECT_EQ(h, "\r");
    EXPECT_EQ(t, "\r");
    Framing::Recompute({"", ""}, {"", ""}, false, true, h, t);   // RxErr Stop keeps the header empty
    EXPECT_EQ(h, "");
    Framing::Recompute({"", ""}, {"", ""}, true, false, h, t);
    EXPECT_EQ(h, "");
    EXPECT_EQ(t, "\r");

    // Hex lines are read in digit pairs. An odd length gives nothing, decoding stops at the first
    // bad pair while keeping the bytes before it, and a sign is rejected.
    EXPECT_EQ(Framing::BytesFromHexLine("1B4130"), QByteArray("\x1b" "A0"));
    EXPECT_EQ(Framing::BytesFromHexLine("1B4"), QByteArray());
    EXPECT_EQ(Framing::BytesFromHexLine("1BZZ41"), QByteArray("\x1b"));
    EXPECT_EQ(Framing::BytesFromHexLine("+1"), QByteArray());

    CommandHistory hist;
    // A repeated entry is not stored twice; the history then reads {"a","b"}. After eight more
    // adds, it keeps at most 8 entries, newest first, so "a" and "b" have fallen off.
    for (const char* s : {"a", "b", "a"})
        hist.add(s);
    EXPECT_EQ(hist.entries(), QStringList({"a", "b"}));
    for (int i = 0; i < 8; ++i)
        hist.add(QString::number(i));
    EXPECT_EQ(hist.entries().size(), 8);
    EXPECT_EQ(hist.entries().front(), "7");
    EXPECT_FALSE(hist.entries().contains("b"));

    // The hex filter upper-cases letters and returns 0 for any other letter. A control key such as
    // backspace (8) passes unchanged.
    EXPECT_EQ(FilterHexKey('a'), 'A');
    EXPECT_EQ(FilterHexKey('G'), 0);
    EXPECT_EQ(FilterHexKey(8), 8);
    EXPECT_EQ(FilterDecimalKey('5'), '5');
    EXPECT_EQ(FilterDecimalKey('a'), 0);
}

namespace {

// Builds a link control over two fake ports, keeping a pointer to the RS-232C one. Receive output
// lands in `plain` (text view) or `control` (rich view). The transmit path's echo is appended to
// `plain` as well.
struct PathFixture : ::testing::Test {
    AppState state;
    FakeLinkView view;
    FakeSerialPort* rs = nullptr;
    std::unique_ptr<LinkControl> link;
    std::unique_ptr<ReceivePath> rx;
    std::unique_ptr<TransmitPath> tx;
    QString plain, control;

    void SetUp() override
    {
        // With this setting on, a trailing 0x82 is held back as a lead byte; the test below shows
        // it.
        state.settings.JapaneseSystem = 1;   // Shift-JIS, so the hold-back matters
        auto r = std::make_unique<FakeSerialPort>();
        rs = r.get();
        link = std::make_unique<LinkControl>(state, view, std::move(r), std::make_unique<FakeSerialPort>());
        RxHooks hooks;
        hooks.showTxt = [this](const QString& t) { plain += t; };
        hooks.showRtf = [this](const QString& t) { control += t; };
        rx = std::make_unique<ReceivePath>(state, *link, hooks);
        tx = std::make_unique<TransmitPath>(state, *link, [this](const QString& t) { plain += t; });
    }
};

} // namespace

TEST_F(PathFixture, SerialChunksKeepDoubleByteCharactersWhole)
{
    // The port must be opened first, because injectReceived drops bytes on a closed port.
    link->fncRS232_Open();
    // Only "A" is shown, and 0x82 waits in HeldLeadByte. When 0xA0 arrives it completes the pair,
    // which is shown as one character.
    rs->injectReceived(QByteArray("A\x82"));
    EXPECT_EQ(plain, "A");
    EXPECT_EQ(rx->HeldLeadByte, QByteArray("\x82"));
    rs->injectReceived(QByteArray("\xA0\r"));
    EXPECT_EQ(plain, QString::fromUtf8("Aあ\r"));

    // A close forgets a held byte.
    rs->injectReceived(QByteArray("\x82"));
    link->fncRS232_Close();
    EXPECT_TRUE(rx->HeldLeadByte.isEmpty());
}

TEST_F(PathFixture, AckProtocolAndReplyCapture)
{
    state.settings.AckEnabled = true;
    link->fncRS232_Open();
    // Clears what the open wrote, so the check sees only acknowledgements: one 0x06 per CR-ended
    // reply, three here.
    rs->takeWritten();
    rs->injectReceived("OK\rOK\rOK\r");
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x06\x06\x06"));
    EXPECT_EQ(plain, "OK\rOK\rOK\r");

    // With both captures on, the reply goes into both buffers and nothing reaches the view.
    state.ReplyCapture = 1;
    state.MacroReplyCapture = true;
    plain.clear();
    rs->injectReceived("V1.0\r");
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(state.CapturedReplies, "V1.0\r");
    EXPECT_EQ(state.MacroReplies, "V1.0\r");

    // While a picture transfer owns the port, bytes are not shown at all.
    state.ReplyCapture = 0;
    state.ImageTransferBusy[LinkControl::RS232C] = true;
    rs->injectReceived("IMG\r");
    EXPECT_TRUE(plain.isEmpty());
}

TEST_F(PathFixture, WritesFollowTheLinkKind)
{
    link->fncRS232_Open();
    rs->takeWritten();
    tx->SendCommand("ABC");
    // SendCommand frames with the header and terminator held in state, CR and CR here. The echo
    // shows the command and its terminator, but not the header.
    EXPECT_EQ(rs->takeWritten(), QByteArray("\rABC\r"));
    EXPECT_EQ(plain, "ABC\r");
    state.HeaderText = "";
    state.TerminatorText = "\r\n";
    tx->SendFramed("ABC");
    EXPECT_EQ(rs->takeWritten(), QByteArray("ABC\r\n"));
    // With JapaneseSystem set, text is encoded to Shift-JIS before framing.
    tx->SendFramed(QString::fromUtf8("あ"));
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x82\xA0\r\n"));

    // A port that closes while output is pending ends the wait.
    rs->setOutBufferCount(10);
    // 10 bytes are reported as pending output, so SendRaw waits. The timer closes the port 30 ms
    // in.
    QTimer::singleShot(30, [this] { rs->close(); });
    tx->SendRaw(QByteArray("x"));
    EXPECT_FALSE(rs->isOpen());

    // TCP servers: nothing is written anywhere.
    link->fncRS232_Open();
    // The port is reopened and its pending count and written bytes cleared, so an empty result
    // below comes from the kind switch alone.
    rs->setOutBufferCount(0);
    rs->takeWritten();
    state.settings.InterfaceKind = 5;
    tx->SendFramed("X");
    tx->fncTxChar(QByteArray("Y"));
    EXPECT_TRUE(rs->takeWritten().isEmpty());
}

TEST_F(PathFixture, TcpRoundTripWithAck)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Kind 3 is the TCP client path. The server listens on a free loopback port chosen by the
    // system.
    state.settings.InterfaceKind = 3;
    state.settings.AckEnabled = true;
    link->tcpRemoteHost = "127.0.0.1";
    link->tcpRemotePort = server.serverPort();
    link->fncTCPC_Open();
    ASSERT_EQ(state.LinkState, "OK");
    ASSERT_TRUE(EventPump::waitUntil([&] { return server.hasPendingConnections(); }, 2000));
    QTcpSocket* reader = server.nextPendingConnection();

    tx->SendFramed("?ver");
    // 6 bytes: the CR header, "?ver" and the CR terminator.
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader->bytesAvailable() >= 6; }, 2000));
    EXPECT_EQ(reader->readAll(), QByteArray("\r?ver\r"));

    reader->write("Sys V1\rdone\r");
    ASSERT_TRUE(EventPump::waitUntil([&] { return plain.endsWith("done\r"); }, 2000));
    // The two CR-ended replies come back as two ACK bytes on the same socket.
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader->bytesAvailable() >= 2; }, 2000));
    EXPECT_EQ(reader->readAll(), QByteArray("\x06\x06"));
}

TEST_F(PathFixture, UdpDatagramsGoToTheTargetAndRepliesAreShown)
{
    QUdpSocket reader;
    ASSERT_TRUE(reader.bind(QHostAddress::LocalHost, 0));
    // Kind 4 is the UDP path.
    state.settings.InterfaceKind = 4;
    link->udpRemoteHost = "127.0.0.1";
    link->udpRemotePort = reader.localPort();
    link->fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    tx->SendFramed("?who");
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader.hasPendingDatagrams(); }, 2000));
    QHostAddress from;
    quint16 fromPort = 0;
    QByteArray d(static_cast<int>(reader.pendingDatagramSize()), 0);
    reader.readDatagram(d.data(), d.size(), &from, &fromPort);
    EXPECT_EQ(d, QByteArray("\r?who\r"));
    // The reply goes to the port the datagram came from, which is where the link's socket listens.
    reader.writeDatagram("hello\r", QHostAddress::LocalHost, fromPort);
    EXPECT_TRUE(EventPump::waitUntil([&] { return plain == "hello\r"; }, 2000));
}

TEST(ReaderList, DiscoveryRepliesFillTheColumns)
{
    // The simulator's replies are laid out in the readers' fixed columns.
    ReaderList list;
    list.applyReply(3, "127.0.0.1", QString::fromLatin1(ReaderSimulator::whoText(27110, "AA-BB-CC") + "\r"));
    list.applyReply(2, "127.0.0.1", QString::fromLatin1(ReaderSimulator::netstatText(27110, 5000) + "\r"));
    list.applyReply(2, "127.0.0.2", QString::fromLatin1(ReaderSimulator::netstatText(27110, 0) + "\r"));
    ASSERT_EQ(list.topLevelItemCount(), 2);
    QTreeWidgetItem* first = list.topLevelItem(0);
    EXPECT_EQ(first->text(ReaderList::Port), "27110");
    EXPECT_EQ(first->text(ReaderList::Mac), "AA-BB-CC");
    EXPECT_EQ(first->text(ReaderList::State), "ESTABLISHED");
    // Only the length of the date-time column is checked: 19 characters.
    EXPECT_EQ(first->text(ReaderList::DateTime).size(), 19);
    EXPECT_EQ(list.topLevelItem(1)->text(ReaderList::State), "LISTEN");
    // A reply too short for the state column gives an empty state.
    EXPECT_EQ(ReaderReply::netstatState("short\r"), "");
}

TEST_F(PathFixture, ResumeReopensOpenSerialPortsAndDevelopModeWarnsOfSocketErrors)
{
    link->fncRS232_Open();
    const int opens = rs->openCount();
    // A resume reopens a port that was open: one more open, with RTS raised again.
    link->reopenSerialAfterResume();
    EXPECT_EQ(rs->openCount(), opens + 1);
    EXPECT_TRUE(rs->isOpen());
    EXPECT_TRUE(rs->rts());

    // A port found by listening and then closing has no listener, so the TCP open is expected to
    // fail.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    state.settings.InterfaceKind = 3;
    state.settings.DevelopMode = 1;
    link->tcpRemoteHost = "127.0.0.1";
    link->tcpRemotePort = port;
    link->fncTCPC_Open();
    EXPECT_EQ(state.LinkState, "NG");
    ASSERT_FALSE(view.warnings.isEmpty());
    // In develop mode the warning ends in a comma and a number.
    EXPECT_TRUE(view.warnings.first().contains(QRegularExpression(",\\d+$"))) << view.warnings.first().toStdString();
}

// Each serial error shows its text in the transmit box. With RxErr Stop off the link stays up.
// With it on, a break pauses the port and reopens it, and a parity error drops the link, aborts
// the transfer and beeps once. On the USB port, TxFull closes the port.
TEST(SerialErrors, OverrunBreakAndDeviceErrorsFollowRxErrStop)
{
    AppState state;
    FakeLinkView view;
    auto r = std::make_unique<FakeSerialPort>();
    auto u = std::make_unique<FakeSerialPort>();
    FakeSerialPort* rs = r.get();
    FakeSerialPort* usb = u.get();
    LinkControl link(state, view, std::move(r), std::move(u));
    bool stop = false;
    QString transmitBox;
    int beeps = 0;
    RxHooks hooks;
    hooks.rxErrStop = [&] { return stop; };
    hooks.setTransmitText = [&](const QString& t) { transmitBox = t; };
    hooks.beep = [&] { ++beeps; };
    ReceivePath rx(state, link, hooks);

    link.fncRS232_Open();
    rs->raiseLineEvent(SerialPort::Event::Overrun);
    EXPECT_EQ(transmitBox, QString::fromUtf8("オーバーラン エラーが発生しました。"));
    EXPECT_EQ(state.LinkState, "OK");   // without "RxErr Stop" the link stays

    stop = true;
    rs->raiseLineEvent(SerialPort::Event::Break);
    EXPECT_TRUE(rs->isOpen());            // reopened after the pause
    EXPECT_TRUE(transmitBox.isEmpty());   // "detect BREAK signal" shown, then cleared
    rs->raiseLineEvent(SerialPort::Event::RxParity);
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_TRUE(state.TransferAbort);
    EXPECT_EQ(beeps, 1);

    state.TransferAbort = false;
    // Kind 1 and port 4 send the open to the second (USB) fake. DSR is set high before the open.
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 4;
    usb->setDsr(true);
    link.fncUSB_Open();
    ASSERT_EQ(state.LinkState, "OK");
    usb->raiseLineEvent(SerialPort::Event::TxFull);
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_FALSE(usb->isOpen());
    EXPECT_TRUE(state.TransferAbort);
}
