/*
 * Drives a real frmTerm window through file sends over loopback TCP and UDP, a pseudo-terminal and
 * the fake serial port. It then checks three things: the bytes the peer received, the Outcome
 * handed to the callback, and that the window is unlocked again. Each test sets InterfaceKind and
 * the port fields in AppState before makeWindow, because the window opens its link from them when
 * built. sendText and sendBinary clear the stored outcome and start a send whose callback fills
 * it, and waitDone pumps events until that happens. TcpPeer and Datagrams play the receiving side
 * and collect what arrives while the event loop runs.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "fakeserialport.h"
#include "mainwindow/filesendhost.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/transmitrow.h"
#include "transfer/filesending.h"
#include "transfer/transferservice.h"

#include "ptypair.h"
#include "tempfolder.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

using filesend::Outcome;

namespace {

// Builds test content whose bytes cover all 256 values without a plain period of 256. Because 7 is
// odd, i*7 mod 256 takes every value once for i = 0..255. The i/256 term shifts each later block
// by one: i = 256 gives (1792 + 1) & 0xFF = 1, not 0.
QByteArray AllByteValues(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF); // every value, not in a plain cycle
    return b;
}

// Declared ahead so SendFixture::openTcp can take a TcpPeer before the struct is defined below.
struct TcpPeer;

// The real window on loopback peers the test plays itself: a TCP listener, a UDP socket, a
// pseudo-terminal or the serial test double. Nothing leaves 127.0.0.1.
struct SendFixture : ::testing::Test {
    AppState state;
    QTemporaryDir dir;
    std::unique_ptr<frmTerm> w;
    // Non-owning pointer to the fake port after makeWindow(true) moves ownership into the window.
    // It is usable only while w lives and stays null for any other window.
    FakeSerialPort* serial = nullptr;
    // Filled by the send's completion callback; empty while a send started by sendText or
    // sendBinary is still running.
    std::optional<Outcome> outcome;

    // Runs before any makeWindow call, so both network links aim at loopback whatever interface a
    // test picks later.
    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
    }

    // With fakeSerial the window is given a FakeSerialPort and serial keeps a pointer to it;
    // otherwise frmTerm builds its own link from the settings.
    void makeWindow(bool fakeSerial = false)
    {
        if (fakeSerial) {
            auto port = std::make_unique<FakeSerialPort>();
            serial = port.get();
            w = std::make_unique<frmTerm>(state, std::move(port));
        } else {
            w = std::make_unique<frmTerm>(state);
        }
    }

    // The window on a TCP client link to `peer`, connected.
    void openTcp(TcpPeer& peer);

    // Writes content to a file in the per-test temporary folder, which goes away with the fixture,
    // and returns the full path.
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

    void sendText(const QString& path, bool byMacro = false)
    {
        // Cleared first so waitDone waits for this send's callback and not for the outcome left by
        // an earlier send.
        outcome.reset();
        w->fileSending().sendTextFile(path, 2, byMacro, [this](Outcome o) { outcome = o; });
    }
    void sendBinary(const QString& path)
    {
        outcome.reset();
        w->fileSending().sendBinaryFile(path, 2, false, [this](Outcome o) { outcome = o; });
    }
    // Pumps events until the callback has fired or ms have passed; false means the send did not
    // finish in time.
    bool waitDone(int ms = 5000)
    {
        return EventPump::waitUntil([&] { return outcome.has_value(); }, ms);
    }
    // True only when every lock a running send applies has been lifted: no transfer running,
    // Cancel hidden, the Tools menu enabled and the transmit box writable again.
    bool unlocked()
    {
        return !w->transfers().running() && Child<QPushButton>(*w, "cmdCancelSend")->isHidden() &&
               w->findChild<QMenu*>("mnuTools")->isEnabled() && !Child<QLineEdit>(*w, "txtTxData")->isReadOnly();
    }
};

// Datagrams read until `enough` says so (or two seconds passed).
std::vector<QByteArray> Datagrams(QUdpSocket& reader, const std::function<bool(const std::vector<QByteArray>&)>& enough)
{
    std::vector<QByteArray> got;
    EventPump::waitUntil(
        [&] {
            // Each poll drains all queued datagrams before asking enough. On timeout the caller
            // still gets whatever arrived, so a short list fails the comparison instead of
            // hanging.
            while (reader.hasPendingDatagrams()) {
                // Sized from pendingDatagramSize so each datagram is read whole, keeping one entry
                // per datagram for the size checks.
                QByteArray d(int(reader.pendingDatagramSize()), 0);
                reader.readDatagram(d.data(), d.size());
                got.push_back(d);
            }
            return enough(got);
        },
        2000);
    return got;
}

// Receiving end of a TCP link: listens on loopback, accepts the window's connection and appends
// everything it reads to got.
struct TcpPeer {
    QTcpServer server;
    QTcpSocket* socket = nullptr;
    QByteArray got;
    // Port 0 lets the system pick a free port; openTcp reads it back through serverPort.
    TcpPeer() { server.listen(QHostAddress::LocalHost, 0); }
    bool accept()
    {
        // Returns false if the window has not connected within three seconds.
        if (!EventPump::waitUntil([&] { return server.hasPendingConnections(); }, 3000))
            return false;
        socket = server.nextPendingConnection();
        // Bytes are collected only while the event loop runs, so tests pump events before
        // comparing got.
        QObject::connect(socket, &QTcpSocket::readyRead, [this] { got += socket->readAll(); });
        return true;
    }
};

void SendFixture::openTcp(TcpPeer& peer)
{
    // The remote port comes from the listener, and both settings are made before makeWindow
    // because the window connects from them on its own once built.
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemotePort = peer.server.serverPort();
    makeWindow();
    // ASSERT_TRUE in a void helper only leaves this function on failure; callers wrap openTcp in
    // ASSERT_NO_FATAL_FAILURE so the test stops as well.
    ASSERT_TRUE(peer.accept());
}

} // namespace

TEST_F(SendFixture, TextLinesAreOneDatagramEachWithTheFramingPresets)
{
    QUdpSocket reader;
    ASSERT_TRUE(reader.bind(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 4;
    makeWindow();
    // The UDP link was opened at construction with the settings' port. Closing it, setting
    // udpRemotePort to the reader's bound port and reopening sends to reader instead.
    w->link().fncUDP_Close();
    w->link().udpRemotePort = reader.localPort();
    w->link().fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    w->transmitRow().ApplyHeaderPreset(1);     // [SX]
    w->transmitRow().ApplyTerminatorPreset(2); // [EX][CR]

    // Raw bytes above 0x7F go out unchanged, and a lone LF stays in its line.
    const QByteArray high("\x82\xa0\xff\x80", 4);
    // The lines split at CR LF and at a lone CR: READ, an empty line, the high bytes with \nX, and
    // LAST. Each gets \x02 before and \x03\r after, so even the empty line yields a three-byte
    // datagram.
    sendText(file("cmds.s", "READ\r\n\r\n" + high + "\nX\rLAST"));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Sent);
    // Read only after the outcome, because the datagrams wait in reader's queue until this poll
    // takes them.
    const auto datagrams = Datagrams(reader, [](const auto& got) { return got.size() >= 4; });
    EXPECT_EQ(datagrams,
              (std::vector<QByteArray>{"\x02READ\x03\r", "\x02\x03\r", "\x02" + high + "\nX\x03\r", "\x02LAST\x03\r"}));
    EXPECT_TRUE(unlocked());
}

TEST_F(SendFixture, BinaryOverUdpIsChunkedAt2048AndUnchanged)
{
    QUdpSocket reader;
    ASSERT_TRUE(reader.bind(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 4;
    makeWindow();
    w->link().fncUDP_Close();
    w->link().udpRemotePort = reader.localPort();
    w->link().fncUDP_Open();
    // 5000 bytes split into 2048 + 2048 + 904. The joined datagrams must equal the file, so a
    // binary send adds no framing.
    const QByteArray content = AllByteValues(5000);
    sendBinary(file("image.bmp", content));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Sent);
    std::vector<int> sizes;
    QByteArray joined;
    for (const QByteArray& d : Datagrams(reader, [](const auto& got) { return got.size() >= 3; })) {
        sizes.push_back(int(d.size()));
        joined += d;
    }
    EXPECT_EQ(sizes, (std::vector<int>{2048, 2048, 904}));
    EXPECT_EQ(joined, content);
}

TEST_F(SendFixture, TcpAndPtyCarryTextAndBinaryFilesByteExact)
{
    // Empty framing boxes: every line goes out as line + CR.
    const QByteArray text = "A\r\nB\rC";
    const QByteArray binary = AllByteValues(300 * 1024 + 5);

    TcpPeer peer;
    ASSERT_NO_FATAL_FAILURE(openTcp(peer));
    // Waits for the window's own side of the connection, not just the listener's accept, before
    // starting a send.
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.TcpConnected; }, 3000));
    w->transmitRow().ApplyHeaderPreset(0);
    w->transmitRow().ApplyTerminatorPreset(0);
    ASSERT_TRUE(w->transmitRow().framingBoxesEmpty());
    sendText(file("a.txt", text));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Sent);
    sendBinary(file("fw.bin", binary));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Sent);
    // Both sends share one connection, so peer.got must be the 6 framed text bytes A\rB\rC\r
    // followed directly by the binary. The final line C also gets its CR.
    ASSERT_TRUE(EventPump::waitUntil([&] { return peer.got.size() >= 6 + binary.size(); }, 5000));
    EXPECT_EQ(peer.got, "A\rB\rC\r" + binary);

    // The same over a pseudo-terminal as the RS-232C link.
    w.reset();
    PtyPair pty;
    ASSERT_TRUE(pty.valid());
    // Points VELTRIM_PORTS_DIR at a scoped temporary folder whose COM9 symlink leads to the pty
    // slave, and ComPortNumber 9 is set to match.
    const ScopedEnvFolder ports{"VELTRIM_PORTS_DIR"};
    ports.addSymlink("COM9", pty.slavePath());
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 9;
    makeWindow();
    ASSERT_EQ(state.LinkState, "OK");
    w->transmitRow().ApplyHeaderPreset(0);
    w->transmitRow().ApplyTerminatorPreset(0);
    const QByteArray small = AllByteValues(10000);
    sendBinary(file("small.bin", small));
    // The master end is read before waitDone: a pseudo-terminal buffers only so much, so the send
    // may need this reader to drain it before it can finish.
    EXPECT_EQ(pty.readMaster(int(small.size())), small);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Sent);
    sendText(file("b.s", text));
    EXPECT_EQ(pty.readMaster(6), "A\rB\rC\r");
    ASSERT_TRUE(waitDone());
}

TEST_F(SendFixture, CancelEndsTheSendAndUnlocksTheWindow)
{
    TcpPeer peer;
    ASSERT_NO_FATAL_FAILURE(openTcp(peer));
    QByteArray big;
    // Lines of 16 to 19 bytes give 36,890 bytes in all, so the send is still running when the peer
    // has seen 100 bytes.
    for (int i = 0; i < 2000; ++i)
        big += "COMMAND-LINE-" + QByteArray::number(i) + "\r\n"; // pauses every 4 KB
    sendText(file("long.s", big));
    ASSERT_TRUE(EventPump::waitUntil([&] { return peer.got.size() > 100; }, 3000));
    EXPECT_FALSE(Child<QPushButton>(*w, "cmdCancelSend")->isHidden());
    EXPECT_FALSE(w->findChild<QMenu*>("mnuTools")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(*w, "txtTxData")->isReadOnly());
    // Clicked mid-file; the one-second waitDone checks that Cancel ends the send promptly rather
    // than letting the file run out.
    Child<QPushButton>(*w, "cmdCancelSend")->click();
    ASSERT_TRUE(waitDone(1000));
    EXPECT_EQ(*outcome, Outcome::Cancelled);
    EXPECT_TRUE(unlocked());
    const QString line = w->statusBar()->currentMessage();
    // QLocale English formats 36890 as 36,890, the grouped form the status line must show for the
    // file size.
    EXPECT_TRUE(line.startsWith("Sending long.s cancelled after ") &&
                line.endsWith(" of " + QLocale(QLocale::English).toString(big.size()) + " bytes"))
        << line.toStdString();
    // Pumps events for 200 ms with a predicate that never holds, so bytes already in flight reach
    // peer.got before it is measured.
    EventPump::waitUntil([] { return false; }, 200);
    EXPECT_LT(peer.got.size(), big.size() + 2000 * 1);
    // No CAN and no MODE=0 for a file send.
    EXPECT_FALSE(peer.got.contains('\x18'));
    EXPECT_FALSE(peer.got.contains("MODE=0"));
}

TEST_F(SendFixture, ALinkLostMidFileEndsTheSendQuietly)
{
    TcpPeer peer;
    ASSERT_NO_FATAL_FAILURE(openTcp(peer));
    QByteArray big;
    for (int i = 0; i < 2000; ++i)
        big += "LINE-" + QByteArray::number(i) + "\r";
    sendText(file("long.s", big));
    ASSERT_TRUE(EventPump::waitUntil([&] { return peer.got.size() > 100; }, 3000));
    // Drops the connection while lines remain. The send must then end on its own with LinkLost
    // within three seconds and leave the window unlocked.
    peer.socket->close();
    ASSERT_TRUE(waitDone(3000));
    EXPECT_EQ(*outcome, Outcome::LinkLost);
    EXPECT_TRUE(unlocked());
}

TEST_F(SendFixture, SerialWaitsForCtsAndTheOutputQueueAndPutsHandshakingBack)
{
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 3;
    makeWindow(true);
    ASSERT_TRUE(serial->isOpen());
    // Handshaking starts at 0 and the bytes written on opening are discarded, so later checks see
    // only the file's bytes and the change made for the send.
    serial->setHandshaking(0);
    serial->takeWritten();

    // Started by a macro: RTS/CTS for the send, the old handshaking afterwards, also on Cancel.
    state.MacroRunning = true;
    // CTS is off before the send starts, so the second line cannot go out until setCts(true).
    serial->setCts(false);
    sendText(file("m.s", "ONE\rTWO\r"), true);
    // Checked right after the start call with no events pumped, so the handshaking switch happens
    // as the send begins.
    EXPECT_EQ(serial->handshaking(), 2);
    // Gives the send 100 ms of event time to show it stays held on CTS instead of writing TWO.
    EventPump::waitUntil([] { return false; }, 100);
    // All framing boxes are empty at start: each line goes out with a CR alone. The send
    // holds after the first write while CTS is off.
    EXPECT_EQ(serial->written(), "ONE\r");
    serial->setCts(true);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Sent);
    // takeWritten returns and clears the buffer, so the next send starts from nothing written.
    EXPECT_EQ(serial->takeWritten(), "ONE\rTWO\r");
    EXPECT_EQ(serial->handshaking(), 0);

    serial->setCts(false);
    sendText(file("m2.s", "ONE\rTWO\r"), true);
    // Cancelled while held on CTS: handshaking must still return to 0, and MacroRunning is cleared
    // as the macro-started send ends.
    Child<QPushButton>(*w, "cmdCancelSend")->click();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Cancelled);
    EXPECT_EQ(serial->handshaking(), 0);
    EXPECT_FALSE(state.MacroRunning);
    serial->setCts(true);
    serial->takeWritten();

    // Binary: the next chunk waits while the port holds more than 4,096 bytes.
    serial->setOutBufferCount(5000);
    sendBinary(file("b.bin", AllByteValues(5000)));
    EventPump::waitUntil([] { return false; }, 100);
    EXPECT_EQ(serial->written().size(), 2048);
    serial->setOutBufferCount(0);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(serial->written(), AllByteValues(5000));
}

TEST_F(SendFixture, TheSentByteCountMovesBetweenTheBarsSteps)
{
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 3;
    makeWindow(true);
    ASSERT_TRUE(serial->isOpen());
    serial->takeWritten();
    // A peer that takes the first chunk and then stalls: 2,048 bytes of 2 MiB are far less
    // than the 1/500 of the file the bar waits for.
    serial->setOutBufferCount(5000);
    sendBinary(file("big.bin", AllByteValues(2 * 1024 * 1024)));
    // The label must read 2,048 although the bar has not stepped: 2,097,152 / 500 is about 4,194
    // bytes, so the count updates on each write, not only with the bar.
    auto* sent = Child<QLabel>(*w, "lblSize0");
    EXPECT_TRUE(EventPump::waitUntil([&] { return sent->text() == QStringLiteral("2,048"); }, 3000))
        << sent->text().toStdString();
    EXPECT_EQ(serial->written().size(), 2048);
    Child<QPushButton>(*w, "cmdCancelSend")->click();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(*outcome, Outcome::Cancelled);
    serial->setOutBufferCount(0);
}

TEST_F(SendFixture, DropsCommandKeysAndDialogsReachTheRightSender)
{
    TcpPeer peer;
    ASSERT_NO_FATAL_FAILURE(openTcp(peer));
    w->transmitRow().ApplyHeaderPreset(0);
    w->transmitRow().ApplyTerminatorPreset(3); // [CR][LF]

    // Text kinds are framed line by line, anything else goes byte for byte.
    ASSERT_TRUE(w->dropRouter().route(file("config.S", "X1\rX2")));
    // Each wait also requires no transfer running, so the second drop is not routed while the
    // first still holds the window.
    ASSERT_TRUE(EventPump::waitUntil([&] { return !w->transfers().running() && peer.got.size() >= 8; }, 3000));
    ASSERT_TRUE(w->dropRouter().route(file("image.bmp", QByteArray("BM\r\x00", 4))));
    ASSERT_TRUE(EventPump::waitUntil([&] { return !w->transfers().running() && peer.got.size() >= 12; }, 3000));
    EXPECT_EQ(peer.got, QByteArray("X1\r\nX2\r\nBM\r\x00", 12));

    // The dialogs' titles and preselected filters; a cancelled dialog sends nothing.
    struct Asked {
        QString title;
        int index;
    };
    std::vector<Asked> asked;
    // Stands in for the file dialog: records the title and preselected filter index and returns an
    // empty path, as a cancelled dialog does.
    w->fileSendHost().askFile = [&](const QString& title, const QStringList&, int index) {
        asked.push_back({title, index});
        return QString();
    };
    // Each key goes through ClickCommandMenu, and asked lists the dialogs in the same order; with
    // every dialog cancelled, the peer gets nothing.
    for (const char* key : {"$$Send File$$", "###Send Text###", "$$LoadConfig$$", "###Send Binary###"})
        w->ClickCommandMenu(QString::fromLatin1(key));
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].title, "Send Text File");
    EXPECT_EQ(asked[1].index, 2);
    EXPECT_EQ(asked[2].title, "Send Imager Config");
    EXPECT_EQ(asked[2].index, 3);
    EXPECT_EQ(asked[3].title, "Send Execute File");
    EXPECT_TRUE(unlocked());

    // The File menu item is live and goes through the same key.
    QAction* transfer = w->findChild<QAction*>("mnuTransfer");
    ASSERT_TRUE(transfer);
    EXPECT_TRUE(transfer->isEnabled());
    transfer->trigger();
    EXPECT_EQ(asked.size(), 5u);

    // An empty file sends nothing and leaves the window as it was.
    const qsizetype before = peer.got.size();
    sendText(file("empty.s", ""));
    ASSERT_TRUE(waitDone());
    // An empty file still reports Sent, and the peer's byte count must not change.
    EXPECT_EQ(*outcome, Outcome::Sent);
    EXPECT_EQ(peer.got.size(), before);
    EXPECT_TRUE(unlocked());

    // Not a regular file: refused without blocking on it.
    const QString fifo = dir.filePath("pipe.s");
    // Opening a FIFO for reading can wait for a writer that never comes. The one-second limit
    // checks that the send rejects it before any such wait.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    sendText(fifo);
    ASSERT_TRUE(waitDone(1000));
    EXPECT_EQ(*outcome, Outcome::Failed);
    EXPECT_TRUE(unlocked());
}

TEST_F(SendFixture, FileMenuSendsABinaryFileByteForByte)
{
    TcpPeer peer;
    ASSERT_NO_FATAL_FAILURE(openTcp(peer));
    w->transmitRow().ApplyTerminatorPreset(3); // framing must not touch a binary file
    const QByteArray content("\x00\r\nBM\xff", 6);
    const QString path = file("firmware.bin", content);
    QString askedTitle;
    // Returns the file at once, so triggering the item starts the send without user input.
    w->fileSendHost().askFile = [&](const QString& title, const QStringList&, int) {
        askedTitle = title;
        return path;
    };

    // The item sits with "&Transfer" above Quit.
    QMenu* fileMenu = w->findChild<QMenu*>("mnuFile");
    QAction* item = w->findChild<QAction*>("mnuSendBinary");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Send &Binary File...");
    const QList<QAction*> items = fileMenu->actions();
    // Order is checked by index in the File menu's action list: Transfer before the new item, and
    // the new item before Quit.
    EXPECT_LT(items.indexOf(w->findChild<QAction*>("mnuTransfer")), items.indexOf(item));
    EXPECT_LT(items.indexOf(item), items.indexOf(w->findChild<QAction*>("mnuQuit")));

    item->trigger();
    EXPECT_EQ(askedTitle, "Send Execute File");
    ASSERT_TRUE(EventPump::waitUntil([&] { return !w->transfers().running() && peer.got.size() >= 6; }, 3000));
    EXPECT_EQ(peer.got, content);
    EXPECT_TRUE(unlocked());
    // The panel has gone; the status line says how the send ended.
    EXPECT_EQ(w->statusBar()->currentMessage(), "Sent firmware.bin, 6 bytes");
}
