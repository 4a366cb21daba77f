/*
 * Drives a ReaderSimulator in the test's own thread over real loopback TCP and UDP sockets and
 * over pseudo-terminals. It checks the replies byte for byte, the command log, the ACK counters
 * and the pty lifetime. The waits use QTest::qWaitFor or qWait, which run the event loop, so the
 * simulator's sockets and the test's sockets both make progress between checks. SimulatorTcp
 * connects one client before each test, and SimulatorUdp builds on it, so a TCP client is
 * connected while UDP commands run. Commands are framed as \r…\r, and replies end with \r unless
 * the framing is changed.
 */
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "readersimulator.h"

namespace {

// Upper bound for the waits below; a wait ends as soon as its condition holds, so passing tests
// take far less.
constexpr int kLimitMs = 5000;

// Reads from a socket until `count` bytes came (or the generous limit passed).
QByteArray readAtLeast(QTcpSocket& socket, int count)
{
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            // Calling readAll inside the condition lets the event loop deliver more data between
            // polls; on timeout the partial bytes are returned, so the caller's comparison fails
            // instead of hanging.
            got += socket.readAll();
            return got.size() >= count;
        },
        kLimitMs);
    return got;
}

// Collects bytes from a raw descriptor until at least count have arrived or the limit has passed.
// The descriptor must be non-blocking: an empty pty makes read return -1, and a closed one returns
// 0, and either ends the inner loop so qWaitFor can run the event loop and let the simulator
// write.
QByteArray readFd(int fd, int count)
{
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            char buffer[512];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, int(n));
            }
            return got.size() >= count;
        },
        kLimitMs);
    return got;
}

class SimulatorTcp : public ::testing::Test {
protected:
    // Port 0 lets the system choose free ports; the nonzero checks prove the simulator reports the
    // ports it really got.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(sim.listenTcp(0, &error)) << error.toStdString();
        ASSERT_TRUE(sim.bindUdp(0, &error)) << error.toStdString();
        ASSERT_NE(sim.tcpPort(), 0);
        ASSERT_NE(sim.udpPort(), 0);
        client.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
        ASSERT_TRUE(client.waitForConnected(kLimitMs));
        // Waiting until the server counts the client makes sure the connection was accepted before
        // a test sends anything or counts clients.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.tcpClientCount() == 1; }, kLimitMs));
    }

    QByteArray ask(const QByteArray& command, int replyBytes)
    {
        // The leading \r ends any partial input left from before, so the command is read on its
        // own; the wait stops once replyBytes bytes have come.
        client.write("\r" + command + "\r");
        return readAtLeast(client, replyBytes);
    }

    ReaderSimulator sim;
    QTcpSocket client;
};

TEST_F(SimulatorTcp, VersionReportIsLongAndNamesSys)
{
    const QByteArray reply = ask("?ver", 11);
    // Without its \r terminator the version text must be longer than ten characters.
    ASSERT_TRUE(reply.endsWith('\r'));
    EXPECT_GT(reply.size() - 1, 10);
    EXPECT_TRUE(reply.contains("Sys"));
    // The command log keeps the text without its framing and records the link it came over.
    EXPECT_EQ(sim.commandTexts(), QList<QByteArray>{"?ver"});
    EXPECT_EQ(sim.commands().value(0).link, ReaderSimulator::Link::Tcp);
}

// One row of the reply table: the command sent and the exact bytes expected back, terminator
// included.
struct ReplyCase {
    const char* command;
    QByteArray reply;
};

// Gives gtest a readable parameter in failure messages: the command text only.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.command; }

class SimulatorReplies : public SimulatorTcp, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SimulatorReplies, AnswersEachCommand)
{
    const ReplyCase& c = GetParam();
    EXPECT_EQ(ask(c.command, int(c.reply.size())), c.reply) << c.command;
}

// Unknown commands are echoed back, and a truncated ORVANEMAC value is refused with NG. The
// SIM:CTRL reply holds a NUL byte, so its QByteArray gets the explicit length 9 (1 + 2 + 6). The
// literal is split after \x02 because a hex escape would otherwise swallow the A and B that
// follow.
INSTANTIATE_TEST_SUITE_P(Table, SimulatorReplies,
                         ::testing::Values(ReplyCase{"?", "OK\r"}, ReplyCase{"SET=DFT", "OK\r"},
                                           ReplyCase{"WSETS", "OK\r"}, ReplyCase{"reset", "OK\r"},
                                           ReplyCase{"BAUD=9", "OK\r"},
                                           ReplyCase{"ORVANEMAC=02-7B-C4-01-2A-0B,quoddlex", "OK\r"},
                                           ReplyCase{"ORVANEMAC=02-7B-C4-01-2A", "NG\r"},
                                           ReplyCase{"HELLO reader", "HELLO reader\r"},
                                           ReplyCase{"SIM:CTRL", QByteArray("\x02"
                                                                            "AB"
                                                                            "\x03\x1b\x06\x00\x7f\r",
                                                                            9)},
                                           ReplyCase{"SIM:LINES=3", "LINE1\rLINE2\rLINE3\r"}));

TEST_F(SimulatorTcp, SeveralCommandsInOneWriteEmptyOnesIgnored)
{
    // Both \r and \n end a command and empty commands are dropped, so three echoes of three bytes
    // each make the nine bytes expected.
    client.write("\rA1\r\rB2\r\n\nC3\n\r\r");
    EXPECT_EQ(readAtLeast(client, 9), QByteArray("A1\rB2\rC3\r"));
    EXPECT_EQ(sim.commandTexts(), (QList<QByteArray>{"A1", "B2", "C3"}));
}

TEST_F(SimulatorTcp, CommandSplitAcrossWritesIsOneCommand)
{
    // The flush and the short wait make the two halves arrive separately, so the simulator has to
    // keep the unterminated ?v until the rest comes.
    client.write("\r?v");
    client.flush();
    QTest::qWait(50);
    client.write("er\r");
    const QByteArray reply = readAtLeast(client, 11);
    EXPECT_TRUE(reply.contains("Sys"));
    EXPECT_EQ(sim.commandTexts(), QList<QByteArray>{"?ver"});
}

TEST_F(SimulatorTcp, EchoOffAnswersOk)
{
    // With echo off an unknown command gets OK instead of its echo; setEcho(true) switches echo
    // back on from the test side.
    EXPECT_EQ(ask("SIM:ECHO=0", 3), QByteArray("OK\r"));
    EXPECT_FALSE(sim.echo());
    EXPECT_EQ(ask("whatever", 3), QByteArray("OK\r"));
    sim.setEcho(true);
    EXPECT_EQ(ask("again", 6), QByteArray("again\r"));
}

TEST_F(SimulatorTcp, ReplyFramingIsConfigurable)
{
    // The header goes before the reply body and the terminator after it: \x02 + OK + \x03\r makes
    // the five bytes.
    sim.setReplyHeader("\x02");
    sim.setReplyTerminator("\x03\r");
    EXPECT_EQ(ask("?", 5), QByteArray("\x02OK\x03\r"));
}

TEST_F(SimulatorTcp, AckModeCountsTerminatorsAndAcks)
{
    sim.setAckMode(true);
    // In ACK mode each reply terminator is counted, one per line, so three lines give 3.
    EXPECT_EQ(ask("SIM:LINES=3", 18), QByteArray("LINE1\rLINE2\rLINE3\r"));
    EXPECT_EQ(sim.terminatorsSent(), 3);
    // ACKs split over two writes are still counted one by one.
    client.write("\x06\x06");
    client.write("\x06");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.acksReceived() == 3; }, kLimitMs));
    // ACKs are not commands, and do not disturb a command around them
    client.write("\r?\x06\r");
    EXPECT_EQ(readAtLeast(client, 3), QByteArray("OK\r"));
    // The ACK inside the command makes four in all and is taken out, so the logged command is just
    // ?, while the raw log keeps every ACK byte.
    EXPECT_EQ(sim.acksReceived(), 4);
    EXPECT_EQ(sim.commandTexts(), (QList<QByteArray>{"SIM:LINES=3", "?"}));
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Tcp).count('\x06'), 4);

    // clearLog also resets terminatorsSent, so the zero below counts only what was sent after it.
    sim.clearLog();
    EXPECT_EQ(ask("SIM:ACK=0", 3), QByteArray("OK\r"));
    EXPECT_FALSE(sim.ackMode());
    EXPECT_EQ(sim.terminatorsSent(), 0); // the OK went out after ACK mode was switched off
}

TEST_F(SimulatorTcp, ShiftJisArrivesInTwoWritesSplitAfterTheLeadByte)
{
    // With a 300 ms split delay the reply comes in two pieces. readAtLeast(client, 1) returns with
    // only the three bytes sent before the pause, and the second read collects the last four, \r
    // included.
    sim.setSplitDelayMs(300);
    client.write("\rSIM:SJIS\r");
    const QByteArray first = readAtLeast(client, 1);
    EXPECT_EQ(first, QByteArray("\x93\xfa\x96", 3));
    const QByteArray rest = readAtLeast(client, 4);
    EXPECT_EQ(rest, QByteArray("\x7b\x8c\xea\r", 4));
    EXPECT_EQ(QString::fromUtf8("日本語").size(), 3);
}

TEST_F(SimulatorTcp, ByeDropsTheConnection)
{
    // SIM:BYE closes the server side: the spy sees the client's disconnected signal, and the
    // simulator drops the client from its count.
    QSignalSpy gone(&client, &QTcpSocket::disconnected);
    client.write("\rSIM:BYE\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, kLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.tcpClientCount() == 0; }, kLimitMs));
}

TEST_F(SimulatorTcp, SendToAllReachesTheClient)
{
    // sendToAll adds no terminator of its own: the five bytes given are exactly what arrives.
    sim.sendToAll("push\r");
    EXPECT_EQ(readAtLeast(client, 5), QByteArray("push\r"));
}

TEST_F(SimulatorTcp, FloodDeliversEverything)
{
    // A 200000-byte reply arrives over many reads; the test checks only the total and the start of
    // the text.
    client.write("\rSIM:FLOOD=200000\r");
    const QByteArray got = readAtLeast(client, 200000);
    EXPECT_GE(got.size(), 200000);
    EXPECT_TRUE(got.startsWith("The quick brown fox"));
}

// ---------------------------------------------------------------- UDP

class SimulatorUdp : public SimulatorTcp {
protected:
    // Binds the test's UDP socket once to a free loopback port, sends one framed datagram and
    // returns the first datagram that comes back, which must come from the simulator's UDP port;
    // the result is empty on timeout.
    QByteArray askUdp(const QByteArray& command)
    {
        if (udp.state() != QAbstractSocket::BoundState) {
            EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
        }
        udp.writeDatagram("\r" + command + "\r", QHostAddress::LocalHost, sim.udpPort());
        QByteArray reply;
        (void)QTest::qWaitFor(
            [&] {
                if (!udp.hasPendingDatagrams())
                    return false;
                const QNetworkDatagram d = udp.receiveDatagram();
                EXPECT_EQ(d.senderPort(), sim.udpPort());
                reply = d.data();
                return true;
            },
            kLimitMs);
        return reply;
    }
    QUdpSocket udp;
};

TEST_F(SimulatorUdp, NetstatStateFromColumn51)
{
    const QByteArray reply = askUdp("?netstat");
    // The state text starts at index 50 (column 51) and the reply ends with \r, so an ESTABLISHED
    // reply is 50 + 11 + 1 = 62 bytes.
    ASSERT_GT(reply.size(), 51);
    ASSERT_TRUE(reply.endsWith('\r'));
    // from character 51 up to, not including, the last
    EXPECT_EQ(reply.mid(50, reply.size() - 51), QByteArray("ESTABLISHED"));
    // The listening TCP port also appears in the text.
    EXPECT_TRUE(reply.contains(QByteArray::number(sim.tcpPort())));

    // Once the only TCP client is gone the state reads LISTEN; the upper-case ?NETSTAT shows that
    // the command is matched without regard to case.
    client.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.tcpClientCount() == 0; }, kLimitMs));
    const QByteArray idle = askUdp("?NETSTAT");
    EXPECT_EQ(idle.mid(50, idle.size() - 51), QByteArray("LISTEN"));
    // The first logged command is the UDP one, since the TCP client never sent anything.
    EXPECT_EQ(sim.commands().value(0).link, ReaderSimulator::Link::Udp);
}

TEST_F(SimulatorUdp, WhoGivesPortAndMacColumns)
{
    const QByteArray reply = askUdp("?who");
    ASSERT_GE(reply.size(), 66);
    // The port fills five columns and is zero-padded when shorter, as the whoText check below
    // shows with 8080.
    EXPECT_EQ(reply.mid(16, 5).toUInt(), sim.tcpPort()); // characters 17 to 21
    EXPECT_EQ(reply.mid(58, 8), QByteArray("00-2A-0B")); // characters 59 to 66

    // After ORVANEMAC is sent over UDP, ?who shows the last eight characters of the new value.
    EXPECT_EQ(askUdp("ORVANEMAC=02-7B-C4-01-FF-3C,quoddlex"), QByteArray("OK\r"));
    EXPECT_EQ(askUdp("?who").mid(58, 8), QByteArray("01-FF-3C"));
}

TEST_F(SimulatorUdp, DatagramWithoutTerminatorIsACommandAndHasNoAck)
{
    // Binding here first makes askUdp skip its own bind, so the bare datagram below goes out from
    // the same socket.
    sim.setAckMode(true);
    udp.bind(QHostAddress::LocalHost, 0);
    EXPECT_EQ(askUdp("?").size(), 3);
    // A datagram without \r is still a whole command and is echoed with a \r added; UDP replies
    // are not counted as terminators, even in ACK mode.
    udp.writeDatagram("ping", QHostAddress::LocalHost, sim.udpPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return udp.hasPendingDatagrams(); }, kLimitMs));
    EXPECT_EQ(udp.receiveDatagram().data(), QByteArray("ping\r"));
    EXPECT_EQ(sim.terminatorsSent(), 0);
}

TEST(SimulatorTexts, FixedColumnsForSmallPortsToo)
{
    // whoText and netstatText build the texts without a running simulator; here whoText is 66
    // characters with the port padded to five digits.
    const QByteArray who = ReaderSimulator::whoText(8080, QStringLiteral("02-00-10"));
    EXPECT_EQ(who.size(), 66);
    EXPECT_EQ(who.mid(16, 5), QByteArray("08080"));
    EXPECT_EQ(who.mid(58, 8), QByteArray("02-00-10"));
    const QByteArray netstat = ReaderSimulator::netstatText(65535, 65535);
    // Even with five-digit ports the state starts at index 50, and the text itself carries no \r.
    EXPECT_EQ(netstat.mid(50), QByteArray("ESTABLISHED"));
}

// ---------------------------------------------------------------- pseudo-terminal

int openSlave(const QString& path)
{
    // O_NOCTTY keeps the slave from becoming the test's controlling terminal, and O_NONBLOCK is
    // what readFd needs.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

TEST(SimulatorPty, RepliesOverThePtyAndSurvivesReopen)
{
    ReaderSimulator sim;
    QString error;
    // openPty creates a pseudo-terminal pair, and its slave path lies under /dev/pts.
    ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
    const QString slave = sim.ptySlavePath();
    ASSERT_TRUE(slave.startsWith("/dev/pts/")) << slave.toStdString();

    // Two rounds of open, talk and close show that the simulator keeps serving after the slave
    // side is closed and reopened.
    for (int round = 0; round < 2; ++round) {
        const int fd = openSlave(slave);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "\r?ver\r\rSIM:CTRL\r", 16), 16);
        // Waits for the version reply and the nine-byte SIM:CTRL reply that follows it.
        const QByteArray reply = readFd(fd, 35 + 9);
        EXPECT_TRUE(reply.startsWith("ReaderSim SysVer")) << reply.toStdString();
        EXPECT_TRUE(reply.endsWith(QByteArray("\x02"
                                              "AB"
                                              "\x03\x1b\x06\x00\x7f\r",
                                              9)));
        ::close(fd);
    }
    // Two commands per round make four logged, the first of them from the pty link.
    EXPECT_EQ(sim.commandTexts().size(), 4);
    EXPECT_EQ(sim.commands().value(0).link, ReaderSimulator::Link::Pty);
}

TEST(SimulatorPty, ShiftJisSplitAndAcksOnThePty)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    // The split delay and the ACK counting apply on the pty link too: the reply has one
    // terminator, and one ACK written from the slave is counted.
    sim.setSplitDelayMs(300);
    sim.setAckMode(true);
    const int fd = openSlave(sim.ptySlavePath());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\rSIM:SJIS\r", 10), 10);
    EXPECT_EQ(readFd(fd, 3), QByteArray("\x93\xfa\x96", 3));
    EXPECT_EQ(readFd(fd, 4), QByteArray("\x7b\x8c\xea\r", 4));
    EXPECT_EQ(sim.terminatorsSent(), 1);
    ASSERT_EQ(::write(fd, "\x06", 1), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.acksReceived() == 1; }, kLimitMs));
    ::close(fd);
}

TEST(SimulatorPty, SymlinkNamesTheSlaveAndGoesWithThePty)
{
    QTemporaryDir ports;
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    const QString link = ports.filePath("COM5");
    QString error;
    // linkPty places a symlink at the given path that points at the slave, so the slave can be
    // opened by that name.
    ASSERT_TRUE(sim.linkPty(link, &error)) << error.toStdString();
    EXPECT_EQ(QFile::symLinkTarget(link), sim.ptySlavePath());

    const int fd = openSlave(link);
    ASSERT_GE(fd, 0);
    // ptyClosed is emitted within closePty itself, so the count is checked without waiting; the
    // symlink goes away at the same time.
    QSignalSpy closed(&sim, &ReaderSimulator::ptyClosed);
    sim.closePty();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // the workbench's side now sees its device gone: end of file or EIO, never a hang
    char byte;
    const ssize_t n = ::read(fd, &byte, 1);
    EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO)) << n << " errno " << errno;
    ::close(fd);
}

TEST(SimulatorPty, LinkRefusesToReplaceARegularFile)
{
    QTemporaryDir ports;
    // A regular file already at the path must not be replaced: linkPty fails and gives a reason.
    QFile file(ports.filePath("COM6"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("/dev/ttyS0\n");
    file.close();
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    QString error;
    EXPECT_FALSE(sim.linkPty(ports.filePath("COM6"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SimulatorPty, ByeClosesThePty)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    QSignalSpy closed(&sim, &ReaderSimulator::ptyClosed);
    const int fd = openSlave(sim.ptySlavePath());
    ASSERT_GE(fd, 0);
    // SIM:BYE over the pty closes it: ptyClosed fires and the slave path is cleared.
    ASSERT_EQ(::write(fd, "\rSIM:BYE\r", 9), 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, kLimitMs));
    EXPECT_TRUE(sim.ptySlavePath().isEmpty());
    ::close(fd);
}

TEST(SimulatorPty, FeedsFromAGivenMaster)
{
    int master = -1;
    int slave = -1;
    // openpty gives a master and slave pair that belong to the test, not to the simulator.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // cfmakeraw turns off line editing and \r translation on the slave, so the bytes reach the
    // master as written; the slave is then made non-blocking for readFd.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    {
        // Leaving this scope destroys the simulator before the master is checked; F_GETFD
        // returning 0 afterwards means the descriptor is still open and has no close-on-exec flag.
        ReaderSimulator sim;
        ASSERT_TRUE(sim.attachPtyMaster(master));
        EXPECT_EQ(sim.ptySlavePath(), QString::fromLocal8Bit(::ttyname(slave)));
        ASSERT_EQ(::write(slave, "\r?\r", 3), 3);
        EXPECT_EQ(readFd(slave, 3), QByteArray("OK\r"));
        // The raw log holds exactly the bytes written, framing included.
        EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Pty), QByteArray("\r?\r"));
    }
    // the caller's master stays the caller's
    EXPECT_EQ(::fcntl(master, F_GETFD), 0);
    ::close(slave);
    ::close(master);
}

TEST(SimulatorPty, FeedingAMasterWhoseSlaveClosedDoesNotSpin)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The path is kept so that the slave can be reopened after the simulator has met the
    // closed-slave state.
    const QString slavePath = QString::fromLocal8Bit(::ttyname(slave));
    ::close(slave);
    ReaderSimulator sim;
    ASSERT_TRUE(sim.attachPtyMaster(master));
    QTest::qWait(300); // the master reads EIO now; the loop must stay usable
    // Reopening the slave must bring the master back into service; the new descriptor is put in
    // raw mode before the command is written.
    const int fd = openSlave(slavePath);
    ASSERT_GE(fd, 0);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    ASSERT_EQ(::write(fd, "\r?\r", 3), 3);
    EXPECT_EQ(readFd(fd, 3), QByteArray("OK\r"));
    ::close(fd);
    ::close(master);
}

TEST(SimulatorLinks, RefusesABusyTcpPort)
{
    // A port already held by the first simulator makes the second listen fail with an error text,
    // and its reported port stays 0.
    ReaderSimulator first;
    ASSERT_TRUE(first.listenTcp(0));
    ReaderSimulator second;
    QString error;
    EXPECT_FALSE(second.listenTcp(first.tcpPort(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(second.tcpPort(), 0);
}

} // namespace
