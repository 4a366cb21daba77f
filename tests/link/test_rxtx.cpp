/*
 * Tests for the receive and transmit paths and the helpers they use. RxText turns received text
 * into the plain view and the control view, and counts terminators even when they are split across
 * pieces. RxViews draws that text and logs it, and Framing builds headers, terminators, hex lines,
 * command history and key filters. PathFixture puts a ReceivePath and a TransmitPath on one
 * FakeLink and one AppState, so text shown on screen can be compared with the bytes written to the
 * fake port. Input comes from injectReceived, or from real loopback TCP and UDP sockets that
 * EventPump::waitUntil drives until the expected text or bytes arrive. Claims, ACKs, reply
 * capture, line errors and reopening are checked through the AppState fields that both paths
 * share.
 */
#include "fakelink.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "fakeserialport.h"
#include "link/framing.h"
#include "link/linkcontrol.h"
#include "link/receivepath.h"
#include "link/rxtext.h"
#include "link/transmitpath.h"
#include "mainwindow/readerlist.h"
#include "mainwindow/rxviews.h"
#include "readersimulator.h"
#include "refusingport.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

TEST(RxText, ViewsTransformControlCharacters)
{
    // The literal is split after "\x02" because a hex escape keeps consuming hex digits, so
    // "\x02AB" would become one escape rather than STX followed by 'A' and 'B'.
    const QString chunk = QString::fromLatin1("\x02"
                                              "AB\x03\r\n",
                                              6);
    // ForPlainView returns this chunk unchanged, control bytes and CR LF included; only NUL is
    // dropped, as the second input shows.
    EXPECT_EQ(RxText::ForPlainView(chunk), QString::fromLatin1("\x02"
                                                               "AB\x03\r\n",
                                                               6));
    QString shown;
    // Each control run is wrapped in angle brackets so the expected string shows where runs start
    // and end: control bytes become bracketed hex such as [02], while CR and LF stay in text runs.
    for (const auto& run : RxText::ForControlView(chunk))
        shown += run.control ? "<" + run.text + ">" : run.text;
    EXPECT_EQ(shown, "<[02]>AB<[03]>\r\n");

    // QString(QChar(0)) is needed to put a NUL into the string, since a char literal would end at
    // it.
    const QString withNul = QString(QChar(0)) + "x\x7f";
    // NUL is removed from the plain view, but DEL (0x7F) is kept.
    EXPECT_EQ(RxText::ForPlainView(withNul), QString("x\x7f"));
    shown.clear();
    for (const auto& run : RxText::ForControlView(withNul))
        shown += run.control ? "<" + run.text + ">" : run.text;
    EXPECT_EQ(shown, "<[00]>x<[7F]>");

    EXPECT_EQ(RxText::CountTerminators("a\rb\rc\r", "\r"), 3);
    // Trace: in "\r\r\n\n", removing the "\r\n" at index 1 leaves "\r\n", which is counted a
    // second time, giving 2.
    EXPECT_EQ(RxText::CountTerminators("\r\r\n\n", "\r\n"), 2); // a removal exposes another
    // An empty terminator counts nothing; it does not match at every position.
    EXPECT_EQ(RxText::CountTerminators("abc", ""), 0);
}

TEST(RxText, TerminatorsAreCountedAcrossPieces)
{
    // However a stream is cut, it owes the same number of ACKs as when it comes whole.
    struct Case {
        const char* stream;
        const char* terminator;
        int acks;
    };
    // The {"\n\r", "\r\n", 0} case shows that order matters: LF before CR never forms the
    // terminator.
    const Case cases[] = {
        {"y\r\nz\r\n", "\r\n", 2}, {"OK\r\n", "\r\n", 1}, {"\r\r\n\n", "\r\n", 2}, // a removal exposes another
        {"a\rb\rc\r", "\r", 3},    {"\n\r", "\r\n", 0},   {"ab\x03\x03", "\x03", 2},
    };
    for (const auto& c : cases) {
        const QString stream = QString::fromLatin1(c.stream);
        const QString terminator = QString::fromLatin1(c.terminator);
        EXPECT_EQ(RxText::CountTerminators(stream, terminator), c.acks) << c.stream;
        // Feeding one character at a time makes the counter carry a partial terminator from one
        // call to the next.
        RxText::TerminatorCounter oneByOne;
        int acks = 0;
        for (const QChar ch : stream)
            acks += oneByOne.feed(QString(ch), terminator);
        EXPECT_EQ(acks, c.acks) << "one by one: " << c.stream;
        // cut runs from 0 up to and including size(), so splits with an empty first piece and an
        // empty last piece are both checked.
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            RxText::TerminatorCounter two;
            int split = two.feed(stream.left(cut), terminator);
            split += two.feed(stream.mid(cut), terminator);
            EXPECT_EQ(split, c.acks) << c.stream << " cut at " << cut;
        }
    }
    // A stream that ended leaves no half terminator behind.
    RxText::TerminatorCounter counter;
    // The trailing "\r" is held as the possible start of "\r\n"; reset() drops it, so the "\n"
    // that follows completes nothing.
    EXPECT_EQ(counter.feed("x\r", "\r\n"), 0);
    counter.reset();
    EXPECT_EQ(counter.feed("\n", "\r\n"), 0);
}

TEST(RxViews, PlainViewDrawsNoControlCharactersButTheLogKeepsThem)
{
    QWidget window;
    // RxViews creates its editors as children of window, and the test finds them by object name.
    RxViews views(&window);
    QString logged;
    views.logWriter = [&](const QString& t) { logged += t; };
    auto* plain = window.findChild<QPlainTextEdit*>("txtRxData");
    auto* control = window.findChild<QTextEdit*>("rtfRxData");
    ASSERT_TRUE(plain && control);

    views.showBoth(QString::fromLatin1("\x02"
                                       "AB\x03\r\n",
                                       6));
    views.showBoth(QString::fromLatin1("\x7f"));
    views.showBoth(QString::fromLatin1("a\tb\x1b"
                                       "c\r"));
    // flush() comes before the editors are read, so any output still buffered by showBoth reaches
    // them.
    views.flush();
    // The plain view drops STX, ETX, DEL and ESC but keeps the tab; CR LF and the final lone CR
    // each become one newline.
    EXPECT_EQ(plain->toPlainText(), "AB\na\tbc\n");
    EXPECT_EQ(control->toPlainText(), "[02]AB[03]\n[7F]a[09]b[1B]c\n");
    // The log keeps every byte. The lone CR that ends the input is written as CR LF, while the CR
    // LF already in the first chunk is not doubled.
    EXPECT_EQ(logged, QString::fromLatin1("\x02"
                                          "AB\x03\r\n\x7f"
                                          "a\tb\x1b"
                                          "c\r\n"));
}

TEST(Framing, BoxesPresetsHexLinesHistoryAndKeyFilters)
{
    // NormaliseBox pads a single digit to two, so "2" becomes "02", and turns an all-zero box into
    // an empty one.
    EXPECT_EQ(Framing::NormaliseBox("2"), "02");
    EXPECT_EQ(Framing::NormaliseBox("00"), "");
    EXPECT_EQ(Framing::NormaliseBox("0"), "");
    EXPECT_EQ(Framing::NormaliseBox("1B"), "1B");

    QByteArray h, t;
    // Empty header boxes give an empty header, and the 0D and 0A terminator boxes give CR LF.
    Framing::Recompute({"", ""}, {"0D", "0A"}, false, false, h, t);
    EXPECT_EQ(h, "");
    EXPECT_EQ(t, "\r\n");
    // When all boxes are empty, both the header and the terminator fall back to CR.
    Framing::Recompute({"", ""}, {"", ""}, false, false, h, t);
    EXPECT_EQ(h, "\r");
    EXPECT_EQ(t, "\r");
    Framing::Recompute({"", ""}, {"", ""}, false, true, h, t); // RxErr Stop keeps the header empty
    EXPECT_EQ(h, "");
    // With the third argument set, the header is empty while the terminator still falls back to
    // CR.
    Framing::Recompute({"", ""}, {"", ""}, true, false, h, t);
    EXPECT_EQ(h, "");
    EXPECT_EQ(t, "\r");

    // Digits are read in pairs: "1B4130" gives 0x1B, 0x41, 0x30.
    EXPECT_EQ(Framing::BytesFromHexLine("1B4130"), QByteArray("\x1b"
                                                              "A0"));
    // An odd number of digits gives an empty result, not a partial one.
    EXPECT_EQ(Framing::BytesFromHexLine("1B4"), QByteArray());
    // Reading stops at the first pair that is not hex, keeping the bytes before it.
    EXPECT_EQ(Framing::BytesFromHexLine("1BZZ41"), QByteArray("\x1b"));
    EXPECT_EQ(Framing::BytesFromHexLine("+1"), QByteArray());

    // Adding "a" again moves it to the front and does not store it twice; later additions push out
    // the oldest entries beyond eight.
    CommandHistory hist;
    for (const char* s : {"a", "b", "a"})
        hist.add(s);
    EXPECT_EQ(hist.entries(), QStringList({"a", "b"}));
    for (int i = 0; i < 8; ++i)
        hist.add(QString::number(i));
    EXPECT_EQ(hist.entries().size(), 8);
    EXPECT_EQ(hist.entries().front(), "7");
    EXPECT_FALSE(hist.entries().contains("b"));

    // The hex key filter upper-cases hex digits, returns 0 to reject a key, and lets backspace (8)
    // through.
    EXPECT_EQ(FilterHexKey('a'), 'A');
    EXPECT_EQ(FilterHexKey('G'), 0);
    EXPECT_EQ(FilterHexKey(8), 8);
    EXPECT_EQ(FilterDecimalKey('5'), '5');
    EXPECT_EQ(FilterDecimalKey('a'), 0);
}

namespace {

// FakeLink supplies state, link, the fake ports and view; the fixture adds the two paths that
// share them.
struct PathFixture : ::testing::Test, FakeLink {
    std::unique_ptr<ReceivePath> rx;
    std::unique_ptr<TransmitPath> tx;
    // plain collects both received text and the transmit echo, while control collects received
    // text only, so control == plain holds only when nothing was sent.
    QString plain, control;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 1; // Shift-JIS, so the hold-back matters
        makeLink();
        rx = std::make_unique<ReceivePath>(state, *link);
        // This handler appends every chunk that textReceived emits to both strings.
        QObject::connect(rx.get(), &ReceivePath::textReceived, [this](const QString& t) {
            plain += t;
            control += t;
        });
        // TransmitPath calls this callback with the text it sends; it goes into plain only.
        tx = std::make_unique<TransmitPath>(state, *link, [this](const QString& t) { plain += t; });
    }

    // The TCP client link opened to a loopback peer that `server` accepts: the peer's socket,
    // or null (with the failure recorded) when the link did not come up.
    QTcpSocket* connectTcpPeer(QTcpServer& server)
    {
        // Port 0 lets the system choose a free loopback port.
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            ADD_FAILURE() << "no loopback port";
            return nullptr;
        }
        // InterfaceKind 3 is the kind this helper sets before opening the TCP client link.
        state.settings.InterfaceKind = 3;
        link->tcpRemoteHost = "127.0.0.1";
        link->tcpRemotePort = server.serverPort();
        link->fncTCPC_Open();
        // LinkState is checked first; waitUntil then pumps events for up to 2000 ms until the
        // server has a connection.
        if (state.LinkState != "OK" || !EventPump::waitUntil([&] { return server.hasPendingConnections(); }, 2000)) {
            ADD_FAILURE() << "the TCP client link did not reach the peer";
            return nullptr;
        }
        return server.nextPendingConnection();
    }
};

} // namespace

TEST_F(PathFixture, SerialChunksKeepDoubleByteCharactersWhole)
{
    link->fncRS232_Open();
    // The trailing 0x82 is held back as the first half of a character, so only "A" is shown until
    // its second byte arrives.
    rs->injectReceived(QByteArray("A\x82"));
    EXPECT_EQ(plain, "A");
    rs->injectReceived(QByteArray("\xA0\r"));
    EXPECT_EQ(plain, QString::fromUtf8("Aあ\r"));
    EXPECT_EQ(control, plain);

    // A byte still waiting when the link closes is shown, not lost, and the next stream
    // starts afresh.
    plain.clear();
    // The held byte is shown as U+FFFD when the port closes, and the reopened stream does not pair
    // "B" with it.
    rs->injectReceived(QByteArray("\x82"));
    link->fncRS232_Close();
    EXPECT_EQ(plain, QString(QChar::ReplacementCharacter));
    link->fncRS232_Open();
    rs->injectReceived(QByteArray("B\r"));
    EXPECT_EQ(plain, QString(QChar::ReplacementCharacter) + "B\r");
}

TEST_F(PathFixture, ShiftJisArrivingByteByByteShowsWhole)
{
    struct Case {
        std::vector<QByteArray> pieces;
        const char* shown;
    };
    const QByteArray hemoglobin("\x83\x77\x83\x82\x83\x4F\x83\x8D\x83\x72\x83\x93"); // ヘモグロビン
    std::vector<QByteArray> oneByOne;
    for (const char b : hemoglobin)
        oneByOne.emplace_back(1, b);
    // The last case shows that single bytes 0xB1 and 0xB2 are shown at once, while the 0x82 after
    // them waits for 0xA0 in the next piece.
    const Case cases[] = {
        {{"\x83", "\x82"}, "モ"},
        {oneByOne, "ヘモグロビン"},
        {{"\x88\x9F\x88\x9F\x88", "\x9F\x0D"}, "亜亜亜\r"},
        // A lead byte followed by no proper second byte stands alone; the CR is kept.
        {{"\x82", "\r"}, "\x1a\r"},
        {{"\xB1", "\xB2\x82", "\xA0"}, "ｱｲあ"},
    };
    link->fncRS232_Open();
    for (const auto& c : cases) {
        plain.clear();
        for (const QByteArray& piece : c.pieces)
            rs->injectReceived(piece);
        EXPECT_EQ(plain, QString::fromUtf8(c.shown)) << QString::fromUtf8(c.shown).toStdString();
    }
}

TEST_F(PathFixture, WesternSystemHoldsNothingBack)
{
    // With JapaneseSystem 0, each byte is decoded at once, so a trailing 0x80 appears immediately
    // as the € sign.
    state.settings.JapaneseSystem = 0;
    link->fncRS232_Open();
    rs->injectReceived(QByteArray("price 5\x80"));
    EXPECT_EQ(plain, QString::fromUtf8("price 5€"));

    plain.clear();
    // A close and reopen between chunks loses nothing here, because no byte was held back.
    rs->injectReceived(QByteArray("caf\xe9"));
    link->fncRS232_Close();
    link->fncRS232_Open();
    rs->injectReceived(QByteArray("|next\r"));
    EXPECT_EQ(plain, QString::fromUtf8("café|next\r"));
}

TEST_F(PathFixture, AckFollowsTerminatorsSplitBetweenChunks)
{
    // One ACK byte 0x06 is written for each completed terminator, even when the terminator is
    // split across chunks.
    state.settings.AckEnabled = true;
    state.TerminatorText = "\r\n";
    link->fncRS232_Open();
    // Bytes written while the port opened are discarded, so only ACKs are compared.
    rs->takeWritten();
    rs->injectReceived("y\r");
    rs->injectReceived("\nz\r\n");
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x06\x06"));
    for (const char b : QByteArray("OK\r\n"))
        rs->injectReceived(QByteArray(1, b));
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x06"));

    // A half terminator does not outlive the link.
    rs->injectReceived("\r");
    link->fncRS232_Close();
    link->fncRS232_Open();
    rs->takeWritten();
    rs->injectReceived("\n");
    // Closing the link dropped the held "\r", so the "\n" after reopening completes no terminator
    // and brings no ACK.
    EXPECT_TRUE(rs->takeWritten().isEmpty());
}

TEST_F(PathFixture, AckProtocolAndReplyCapture)
{
    state.settings.AckEnabled = true;
    link->fncRS232_Open();
    rs->takeWritten();
    rs->injectReceived("OK\rOK\rOK\r");
    // With the state's default terminator, each CR in the input brings one ACK.
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x06\x06\x06"));
    EXPECT_EQ(plain, "OK\rOK\rOK\r");

    // ReplyCapture 1 sends text to CapturedReplies instead of the views, and MacroReplyCapture
    // copies it into MacroReplies as well.
    state.ReplyCapture = 1;
    state.MacroReplyCapture = true;
    plain.clear();
    rs->injectReceived("V1.0\r");
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_EQ(state.CapturedReplies, "V1.0\r");
    EXPECT_EQ(state.MacroReplies, "V1.0\r");

    // While a picture transfer claims the port, bytes are not shown at all: they are its own.
    state.ReplyCapture = 0;
    // While a claim is held, the receive path passes readable events and overruns to this taker,
    // which reads the port itself.
    struct Taker : StreamTaker {
        FakeSerialPort* port;
        QByteArray taken;
        int overruns = 0;
        void streamReadable(int) override { taken += port->readAll(); }
        void streamOverrun(int) override { ++overruns; }
    } taker;
    taker.port = rs;
    {
        ReceiveClaim claim = rx->claims().claim(LinkControl::RS232C, taker);
        EXPECT_TRUE(state.ImageTransferBusy[LinkControl::RS232C]);
        rs->injectReceived("IMG\r");
        rs->raiseLineEvent(SerialPort::Event::Overrun);
        EXPECT_TRUE(plain.isEmpty());
        EXPECT_EQ(taker.taken, "IMG\r");
        EXPECT_EQ(taker.overruns, 1);
        // The overrun goes to the taker, so the link does not close the port.
        EXPECT_TRUE(rs->isOpen()); // an overrun in a picture is the picture's business
    }
    // Every way out hands the stream back: here the claim's end of scope.
    EXPECT_FALSE(state.ImageTransferBusy[LinkControl::RS232C]);
    rs->injectReceived("TXT\r");
    EXPECT_EQ(plain, "TXT\r");

    // Opening the link afresh takes the stream back; the stale claim then releases nothing,
    // not even a newer claim on the same port.
    ReceiveClaim stale = rx->claims().claim(LinkControl::RS232C, taker);
    // Reopening the link drops the claim, which clears the busy flag and marks stale as no longer
    // held.
    link->fncRS232_Open();
    EXPECT_FALSE(state.ImageTransferBusy[LinkControl::RS232C]);
    EXPECT_FALSE(stale.held());
    ReceiveClaim fresh = rx->claims().claim(LinkControl::RS232C, taker);
    // Releasing stale leaves fresh held, so a release belongs to the claim that made it, not just
    // to its port.
    stale.release();
    EXPECT_TRUE(fresh.held());
    EXPECT_TRUE(state.ImageTransferBusy[LinkControl::RS232C]);
    // Assigning an empty ReceiveClaim releases the claim it replaces.
    fresh = ReceiveClaim();
    EXPECT_FALSE(state.ImageTransferBusy[LinkControl::RS232C]);
}

TEST_F(PathFixture, TheMacroCaptureHoldsNoMoreThanItsLimit)
{
    link->fncRS232_Open();
    state.MacroReplyCapture = true;
    // 2000 chunks of 10000 bytes make 20,000,000 bytes; largest records the peak size of
    // MacroReplies after each chunk.
    const QByteArray chunk(10000, 'y');
    qsizetype largest = 0;
    for (int i = 0; i < 2000; ++i) {
        rs->injectReceived(chunk);
        largest = std::max(largest, state.MacroReplies.size());
    }
    rs->injectReceived("END\r");
    EXPECT_LE(largest, MacroState::kMacroReplyLimit);
    // The oldest bytes are dropped, so the newest bytes, ending with END\r, are kept.
    EXPECT_TRUE(state.MacroReplies.endsWith("yyyEND\r"));
}

TEST_F(PathFixture, WritesFollowTheLinkKind)
{
    link->fncRS232_Open();
    rs->takeWritten();
    tx->SendCommand("ABC");
    // SendCommand writes the default CR header, the text and a CR terminator, and echoes only
    // "ABC\r".
    EXPECT_EQ(rs->takeWritten(), QByteArray("\rABC\r"));
    EXPECT_EQ(plain, "ABC\r");
    state.HeaderText = "";
    state.TerminatorText = "\r\n";
    tx->SendFramed("ABC");
    EXPECT_EQ(rs->takeWritten(), QByteArray("ABC\r\n"));
    tx->SendFramed(QString::fromUtf8("あ"));
    // The fixture's JapaneseSystem 1 makes "あ" go out as the two bytes 0x82 0xA0.
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x82\xA0\r\n"));

    // A port that closes while output is pending ends the wait.
    rs->setOutBufferCount(10);
    QTimer::singleShot(30, [this] { rs->close(); });
    tx->SendRaw(QByteArray("x"));
    EXPECT_FALSE(rs->isOpen());

    // TCP servers: nothing is written anywhere.
    link->fncRS232_Open();
    rs->setOutBufferCount(0);
    rs->takeWritten();
    // With InterfaceKind 5, both SendFramed and fncTxChar write nothing to the serial port.
    state.settings.InterfaceKind = 5;
    tx->SendFramed("X");
    tx->fncTxChar(QByteArray("Y"));
    EXPECT_TRUE(rs->takeWritten().isEmpty());
}

TEST_F(PathFixture, TcpRoundTripWithAck)
{
    state.settings.AckEnabled = true;
    QTcpServer server;
    QTcpSocket* reader = connectTcpPeer(server);
    ASSERT_NE(reader, nullptr);

    tx->SendFramed("?ver");
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader->bytesAvailable() >= 6; }, 2000));
    // Six bytes: the CR header, "?ver" and the CR terminator.
    EXPECT_EQ(reader->readAll(), QByteArray("\r?ver\r"));

    reader->write("Sys V1\rdone\r");
    ASSERT_TRUE(EventPump::waitUntil([&] { return plain.endsWith("done\r"); }, 2000));
    // The two CRs in the reply bring two ACKs back to the peer.
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader->bytesAvailable() >= 2; }, 2000));
    EXPECT_EQ(reader->readAll(), QByteArray("\x06\x06"));
}

TEST_F(PathFixture, TcpKeepsADoubleByteCharacterSplitBetweenArrivalsWhole)
{
    QTcpServer server;
    QTcpSocket* reader = connectTcpPeer(server);
    ASSERT_NE(reader, nullptr);

    // 0x93 0xFA form one character; the trailing 0x96 is held until the next arrival.
    reader->write("\x93\xFA\x96");
    ASSERT_TRUE(EventPump::waitUntil([&] { return !plain.isEmpty(); }, 2000));
    EventPump::sleepMs(300); // the second half comes later, as its own arrival
    EXPECT_EQ(plain, QString::fromUtf8("日"));
    // 0x7B completes the held 0x96, and 0x8C 0xEA form the third character.
    reader->write("\x7B\x8C\xEA\x0D");
    ASSERT_TRUE(EventPump::waitUntil([&] { return plain.endsWith("\r"); }, 2000));
    EXPECT_EQ(plain, QString::fromUtf8("日本語\r"));
}

TEST_F(PathFixture, UdpDatagramsGoToTheTargetAndRepliesAreShown)
{
    QUdpSocket reader;
    ASSERT_TRUE(reader.bind(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 4;
    link->udpRemoteHost = "127.0.0.1";
    link->udpRemotePort = reader.localPort();
    link->fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    tx->SendFramed("?who");
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader.hasPendingDatagrams(); }, 2000));
    QHostAddress from;
    quint16 fromPort = 0;
    // The buffer is sized to the pending datagram so it is read whole.
    QByteArray d(static_cast<int>(reader.pendingDatagramSize()), 0);
    reader.readDatagram(d.data(), d.size(), &from, &fromPort);
    EXPECT_EQ(d, QByteArray("\r?who\r"));
    // The reply goes to the port the link sent from, which is where the link listens.
    reader.writeDatagram("hello\r", QHostAddress::LocalHost, fromPort);
    EXPECT_TRUE(EventPump::waitUntil([&] { return plain == "hello\r"; }, 2000));

    // A datagram is whole: a lead byte at its end has no partner to wait for, and is shown.
    plain.clear();
    reader.writeDatagram("A\x82", QHostAddress::LocalHost, fromPort);
    EXPECT_TRUE(EventPump::waitUntil([&] { return !plain.isEmpty(); }, 2000));
    EXPECT_EQ(plain, QString("A") + QChar(QChar::ReplacementCharacter));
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
    // A netstat reply with 5000 gives ESTABLISHED, and one with 0 gives LISTEN.
    EXPECT_EQ(first->text(ReaderList::State), "ESTABLISHED");
    EXPECT_EQ(first->text(ReaderList::DateTime).size(), 19);
    EXPECT_EQ(list.topLevelItem(1)->text(ReaderList::State), "LISTEN");
    // A reply too short to hold the state field gives an empty state.
    EXPECT_EQ(ReaderReply::netstatState("short\r"), "");
}

TEST_F(PathFixture, ResumeReopensOpenSerialPortsAndDevelopModeWarnsOfSocketErrors)
{
    link->fncRS232_Open();
    const int opens = rs->openCount();
    // reopenSerialAfterResume opens the already open port once more and leaves RTS raised.
    link->reopenSerialAfterResume();
    EXPECT_EQ(rs->openCount(), opens + 1);
    EXPECT_TRUE(rs->isOpen());
    EXPECT_TRUE(rs->rts());

    // RefusingPort provides a loopback port where connections are refused.
    RefusingPort closed;
    const quint16 port = closed.port();
    ASSERT_NE(port, 0);
    state.settings.InterfaceKind = 3;
    // DevelopMode 1 makes a failed connect add a warning that ends in a comma and a number.
    state.settings.DevelopMode = 1;
    link->tcpRemoteHost = "127.0.0.1";
    link->tcpRemotePort = port;
    link->fncTCPC_Open();
    EXPECT_EQ(state.LinkState, "NG");
    ASSERT_FALSE(view.warnings.isEmpty());
    EXPECT_TRUE(view.warnings.first().contains(QRegularExpression(",\\d+$"))) << view.warnings.first().toStdString();
}

TEST(SerialErrors, OverrunBreakAndDeviceErrorsFollowRxErrStop)
{
    FakeLink fake;
    fake.makeLink();
    AppState& state = fake.state;
    LinkControl& link = *fake.link;
    FakeSerialPort* rs = fake.rs;
    FakeSerialPort* usb = fake.usb;
    bool stop = false;
    QString transmitBox;
    int beeps = 0;
    QStringList notices;
    ReceivePath rx(state, link);
    QObject::connect(&rx, &ReceivePath::transmitNotice, [&](const QString& t) {
        transmitBox = t;
        notices << t;
    });
    QObject::connect(&rx, &ReceivePath::beepRequested, [&] { ++beeps; });

    link.fncRS232_Open();
    // Without stop-on-line-error, an overrun only shows a notice.
    rs->raiseLineEvent(SerialPort::Event::Overrun);
    EXPECT_EQ(transmitBox, QString::fromUtf8("オーバーラン エラーが発生しました。"));
    EXPECT_EQ(state.LinkState, "OK"); // without "RxErr Stop" the link stays

    stop = true;
    rx.setStopOnLineError(stop);
    notices.clear();
    // With stop set, a BREAK closes the port, reopens it after a pause, shows the notice and then
    // clears it.
    rs->raiseLineEvent(SerialPort::Event::Break);
    EXPECT_TRUE(rs->isOpen());                                    // reopened after the pause
    EXPECT_EQ(notices, QStringList({"detect BREAK signal", ""})); // shown, then cleared
    EXPECT_TRUE(transmitBox.isEmpty());
    // A parity error takes the link down, sets TransferAbort and asks for one beep.
    rs->raiseLineEvent(SerialPort::Event::RxParity);
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_TRUE(state.TransferAbort);
    EXPECT_EQ(beeps, 1);

    state.TransferAbort = false;
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 4;
    // DSR is raised before fncUSB_Open, and the open is expected to reach "OK".
    usb->setDsr(true);
    link.fncUSB_Open();
    ASSERT_EQ(state.LinkState, "OK");
    // A TxFull event closes the USB port and takes the link down.
    usb->raiseLineEvent(SerialPort::Event::TxFull);
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_FALSE(usb->isOpen());
    EXPECT_TRUE(state.TransferAbort);
}

TEST_F(PathFixture, APortThatWillNotReopenTakesTheLinkDown)
{
    // After a BREAK (with and without "RxErr Stop") and after a resume, on both serial kinds.
    struct Case {
        int kind;
        bool afterBreak;
    };
    const Case cases[] = {{0, true}, {1, true}, {0, false}, {1, false}};
    usb->setDsr(true);
    state.settings.ComPortNumber = 4;
    for (const auto& c : cases) {
        FakeSerialPort* port = c.kind == 1 ? usb : rs;
        state.settings.InterfaceKind = c.kind;
        // Opening must succeed first; the port then fails every later open, so the reopen after a
        // BREAK or a resume fails.
        port->setOpenFails(false);
        link->fncComm_Open();
        ASSERT_EQ(state.LinkState, "OK");
        port->setOpenFails(true);
        if (c.afterBreak)
            port->raiseLineEvent(SerialPort::Event::Break);
        else
            link->reopenSerialAfterResume();
        EXPECT_FALSE(port->isOpen());
        EXPECT_EQ(state.LinkState, "NG") << c.kind << c.afterBreak;
        EXPECT_EQ(view.pictures, LinkPicture::Down) << c.kind << c.afterBreak;
        // The COM number in the tooltip comes from ComPortNumber 4.
        EXPECT_EQ(view.tooltip, c.kind == 1 ? "USB Disconnect COM4" : "RS232C Disconnect COM4");
    }
}
