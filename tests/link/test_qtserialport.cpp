/*
 * Runs QtSerialPort against a pseudo-terminal. The fixture points the COM21 name at the pty's
 * slave through a symlink in a temporary ports folder named by VELTRIM_PORTS_DIR, and the tests
 * read and write the master side. They check that the pty is recognised and that bytes pass both
 * ways. They check that every frame and handshaking mode opens and shows in the line's termios,
 * and how modem lines and settings changes behave on an open port. They also check that a vanished
 * peer or a failed open leaves the port closed with lost reported at most once, and that drain
 * waits within a time limit.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "link/qtserialport.h"
#include "ptypair.h"
#include "tempfolder.h"

namespace {

// Any number works as long as the symlink made in SetUp carries the same number.
constexpr int kCom = 21;

class QtSerialPortPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.valid());
        // The COM21 symlink in the ports folder is how port number 21 resolves to the pty's slave
        // path, as devicePath shows.
        ports.addSymlink(QStringLiteral("COM%1").arg(kCom), pty.slavePath());
        port.setPortNumber(kCom);
    }

    // Handshaking and frame are set before open so both apply to it; a failed open also fails the
    // test, with the port's error text.
    bool openWith(const QString& settings, int handshaking = 0)
    {
        port.setHandshaking(handshaking);
        port.setSettings(settings);
        QString error;
        const bool ok = port.open(&error);
        EXPECT_TRUE(ok) << settings.toStdString() << ": " << error.toStdString();
        return ok;
    }

    // Members are built in order and destroyed in reverse, so the folder and pty exist before the
    // port and outlive it.
    ScopedEnvFolder ports{"VELTRIM_PORTS_DIR"};
    PtyPair pty;
    QtSerialPort port;
};

TEST_F(QtSerialPortPty, RecognisesThePseudoTerminal)
{
    EXPECT_TRUE(QtSerialPort::isPseudoTerminalDevice(pty.slavePath()));
    EXPECT_TRUE(QtSerialPort::isPseudoTerminalDevice(ports.filePath(QStringLiteral("COM%1").arg(kCom))));
    EXPECT_FALSE(QtSerialPort::isPseudoTerminalDevice(QStringLiteral("/dev/null")));
    EXPECT_EQ(port.devicePath(), pty.slavePath());
}

TEST_F(QtSerialPortPty, BytesTravelBothWays)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.devicePath(), pty.slavePath());

    QByteArray all;
    // All 256 byte values, to show no byte is changed or dropped on the way out.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    ASSERT_EQ(port.write(all), all.size());
    EXPECT_EQ(pty.readMaster(all.size()), all);
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.outBufferCount() == 0; }, 5000));

    QSignalSpy received(&port, &SerialPort::received);
    // The explicit length covers all 17 bytes: 12 of text, two controls, a high byte pair and a
    // CR.
    const QByteArray reply("\rSysVer 1.00\x02\x03\x82\xa0\r", 17);
    ASSERT_TRUE(pty.writeMaster(reply));
    QByteArray got;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The reply may arrive over several received signals, so the loop collects until all
            // of it is in.
            if (port.inBufferCount() > 0)
                got += port.readAll();
            return got.size() >= reply.size();
        },
        5000));
    EXPECT_EQ(got, reply);
    EXPECT_GE(received.count(), 1);
}

TEST_F(QtSerialPortPty, AnyFrameOpensOnAPty)
{
    // Parity letters in either case, 1.5 stop bits and the non-standard speed 12345 are all
    // accepted on a pty.
    const char* frames[] = {"19200,E,7,1", "9600,e,7,1.5", "115200,O,8,2", "4800,M,5,1", "2400,s,6,2", "12345,N,8,1"};
    for (const char* frame : frames) {
        for (int handshaking = 0; handshaking <= 3; ++handshaking) {
            ASSERT_TRUE(openWith(QString::fromLatin1(frame), handshaking)) << frame << " hs " << handshaking;
            EXPECT_EQ(port.settings(), QString::fromLatin1(frame));
            // bytes still pass after the frame was offered
            ASSERT_EQ(port.write("x"), 1);
            EXPECT_EQ(pty.readMaster(1), QByteArray("x"));
            port.close();
            EXPECT_FALSE(port.isOpen());
        }
    }
}

TEST_F(QtSerialPortPty, HandshakingReachesTheLine)
{
    // The line's settings as the device sees them (the pty's termios, read from a second
    // handle on it).
    auto lineFlags = [&] {
        // A second descriptor, opened without becoming the controlling terminal and without
        // blocking, reads the same termios the port wrote.
        termios tio{};
        const int fd = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        return tio;
    };
    struct Case {
        int handshaking;
        bool xon;
        bool rtscts;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1"), c.handshaking));
        termios tio = lineFlags();
        // Handshaking 1 sets both IXON and IXOFF, 2 sets CRTSCTS, and 3 sets all three.
        EXPECT_EQ((tio.c_iflag & IXON) != 0, c.xon) << "Flow=" << c.handshaking;
        EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.xon) << "Flow=" << c.handshaking;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rtscts) << "Flow=" << c.handshaking;

        // A new frame on the open port keeps both kinds of handshaking.
        ASSERT_TRUE(port.setSettings(QStringLiteral("19200,N,8,1")));
        tio = lineFlags();
        EXPECT_EQ((tio.c_iflag & IXON) != 0, c.xon) << "Flow=" << c.handshaking << " after a new frame";
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rtscts) << "Flow=" << c.handshaking << " after a new frame";
        port.close();
    }

    // Switched on an open port as well.
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1"), 0));
    port.setHandshaking(3);
    const termios tio = lineFlags();
    EXPECT_NE(tio.c_iflag & IXON, 0u);
    EXPECT_NE(tio.c_iflag & IXOFF, 0u);
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
}

TEST_F(QtSerialPortPty, ModemLinesOfAPty)
{
    // Before open both modem inputs read false.
    EXPECT_FALSE(port.cts());
    EXPECT_FALSE(port.dsr());
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1"), 2));
    // Once open, a pty reports CTS and DSR as true.
    EXPECT_TRUE(port.cts());
    EXPECT_TRUE(port.dsr());
    port.setRts(true);
    port.setDtr(true);
    EXPECT_TRUE(port.rts());
    EXPECT_TRUE(port.dtr());
    port.setRts(false);
    EXPECT_FALSE(port.rts());
    EXPECT_TRUE(port.isOpen()); // refused modem ioctls are not a lost device
}

TEST_F(QtSerialPortPty, SettingsAreReappliedToAnOpenPort)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    EXPECT_TRUE(port.setSettings(QStringLiteral("115200,E,7,1")));
    EXPECT_TRUE(port.isOpen());
    // An unknown parity letter is refused, yet the text is stored as the port's settings and the
    // port stays open.
    EXPECT_FALSE(port.setSettings(QStringLiteral("115200,Q,7,1")));
    EXPECT_EQ(port.settings(), QStringLiteral("115200,Q,7,1"));
    EXPECT_TRUE(port.isOpen());
}

TEST_F(QtSerialPortPty, DiscardInputDropsWaitingBytes)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    ASSERT_TRUE(pty.writeMaster("garbage"));
    // Waits until all 7 bytes are buffered so the discard covers every one of them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.inBufferCount() == 7; }, 5000));
    port.discardInput();
    EXPECT_EQ(port.inBufferCount(), 0);
    ASSERT_TRUE(pty.writeMaster("ok"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.inBufferCount() == 2; }, 5000));
    EXPECT_EQ(port.readAll(), QByteArray("ok"));
}

TEST_F(QtSerialPortPty, PeerCloseClosesThePortAndReportsLostOnce)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    QSignalSpy lost(&port, &SerialPort::lost);
    pty.closeMaster();
    // The loss is noticed only while events run; up to 10 s is allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 10000));
    EXPECT_FALSE(port.isOpen());
    // no flood afterwards: let the loop run a while and count again
    QTest::qWait(300);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.cts());
    // After the loss writes fail with -1 and nothing stays queued.
    EXPECT_EQ(port.write("late"), -1);
    EXPECT_EQ(port.outBufferCount(), 0);
}

TEST_F(QtSerialPortPty, WriteToAVanishedPeerDoesNotHang)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    QSignalSpy lost(&port, &SerialPort::lost);
    pty.closeMaster();
    // 4096 bytes are queued after the master has gone, so the port cannot send them and must still
    // notice the loss.
    port.write(QByteArray(4096, 'z'));
    // the transmit path waits while bytes are pending and the port is open: this must end
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port.isOpen() || port.outBufferCount() == 0; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(QtSerialPortPty, ReopensAfterClose)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    port.close();
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    ASSERT_EQ(port.write("again"), 5);
    EXPECT_EQ(pty.readMaster(5), QByteArray("again"));
}

TEST(QtSerialPortOpen, FailuresGiveAReasonAndLeaveThePortClosed)
{
    ScopedEnvFolder ports("VELTRIM_PORTS_DIR");
    // COM5 points at a file that does not exist, so the name is found but the open fails.
    ports.addSymlink(QStringLiteral("COM5"), ports.filePath(QStringLiteral("no-such-device")));
    QtSerialPort port;
    QSignalSpy lost(&port, &SerialPort::lost);

    struct Case {
        int com;
        const char* settings;
    } cases[] = {{0, "9600,N,8,1"}, {200, "9600,N,8,1"}, {5, "9600,N,8,1"}, {5, "9600,N,8"}};
    for (const Case& c : cases) {
        port.setPortNumber(c.com);
        port.setSettings(QString::fromLatin1(c.settings));
        QString error;
        EXPECT_FALSE(port.open(&error)) << c.com << " " << c.settings;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.inBufferCount(), 0);
        EXPECT_EQ(port.readAll(), QByteArray());
    }
    EXPECT_EQ(lost.count(), 0);
}

} // namespace

TEST_F(QtSerialPortPty, DrainWaitsUntilTheBytesHaveLeftAndGivesUpOnAStalledLine)
{
    ASSERT_TRUE(openWith(QStringLiteral("9600,N,8,1")));
    // Nothing queued: at once.
    EXPECT_TRUE(port.drain(1000));
    // The far end reads nothing: what does not fit the terminal's buffers stays queued and
    // the drain ends at its limit instead of hanging.
    const QByteArray big(256 * 1024, 'x');
    port.write(big);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(port.drain(300));
    // The 300 ms limit is kept: not much earlier, and well short of 3 s.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 3000);
    // Once the far end reads, the same drain completes and nothing is left in Qt's buffer.
    QByteArray got;
    while (got.size() < big.size()) {
        // Reading the master in parts frees room in the pty, so the port's queue can move on.
        const QByteArray part = pty.readMaster(big.size() - int(got.size()), 200);
        got += part;
        // A 1 ms drain succeeds only once the queue has left the port; the rest is then in the pty
        // and read out in one go.
        if (port.drain(1)) {
            got += pty.readMaster(big.size() - int(got.size()), 2000);
            break;
        }
    }
    EXPECT_EQ(port.outBufferCount(), 0);
    EXPECT_EQ(got.size(), big.size());
}
