/*
 * Tests DiscoveryNetwork, which plays several readers on loopback addresses: each answers UDP
 * queries sent to a discovery address at kQueryPort from its own address, and each is also a TCP
 * reader on its own port. The tests cover the fixed columns of the replies, falling back from a
 * taken port and strict mode, refusing non-loopback addresses, and the lines the readersim program
 * prints.
 */
#include "discovery.h"
#include "readersimulator.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

constexpr int kLimitMs = 10000;

// Each test has its own subnet: the tests of this binary may run side by side.
QHostAddress At(const char* address) { return QHostAddress(QString::fromLatin1(address)); }

// Datagrams are drained inside the wait's predicate because qWaitFor runs the event loop
// meanwhile; after kLimitMs fewer than expected may come back, which callers assert.
QList<QNetworkDatagram> Ask(QUdpSocket& asker, const QByteArray& query, const QHostAddress& to, int expected)
{
    asker.writeDatagram(query, to, DiscoveryNetwork::kQueryPort);
    QList<QNetworkDatagram> replies;
    (void)QTest::qWaitFor(
        [&] {
            while (asker.hasPendingDatagrams())
                replies.append(asker.receiveDatagram());
            return replies.size() >= expected;
        },
        kLimitMs);
    return replies;
}

} // namespace

TEST(DiscoveryNetwork, EachReaderAnswersFromItsOwnAddressInTheReadColumns)
{
    DiscoveryNetwork net;
    net.addReader({At("127.0.5.11"), 27110, {}});
    net.addReader({At("127.0.5.12"), 27111, {}});
    QString error;
    ASSERT_TRUE(net.start(At("127.0.5.255"), DiscoveryNetwork::kQueryPort, &error)) << error.toStdString();

    QUdpSocket asker;
    // NoProxy keeps a proxy setting of the environment from affecting this loopback traffic.
    asker.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(asker.bind(QHostAddress::AnyIPv4, 0));
    const QList<QNetworkDatagram> netstat = Ask(asker, "\r?netstat\r", At("127.0.5.255"), 2);
    const QList<QNetworkDatagram> who = Ask(asker, "\r?who\r", At("127.0.5.255"), 2);
    ASSERT_EQ(netstat.size(), 2);
    ASSERT_EQ(who.size(), 2);
    EXPECT_EQ(net.queries(), (QList<QByteArray>{"\r?netstat\r", "\r?who\r"}));

    QMap<QString, QByteArray> whoBy;
    for (const QNetworkDatagram& d : who)
        whoBy.insert(QHostAddress(d.senderAddress().toIPv4Address()).toString(), d.data());
    ASSERT_EQ(whoBy.keys(), (QStringList{"127.0.5.11", "127.0.5.12"}));
    for (int i = 0; i < 2; ++i) {
        const QByteArray reply = whoBy.value(net.readerAddress(i).toString());
        // Bytes 16 to 20 hold the reader's port, zero-padded to five digits (a port of 80 would
        // read "00080"), and bytes 58 to 65 hold its MAC text.
        EXPECT_EQ(reply.mid(16, 5), QByteArray::number(net.readerPort(i)).rightJustified(5, '0'));
        EXPECT_EQ(reply.mid(58, 8), net.readerMac(i).toLatin1());
        EXPECT_GT(reply.size(), 67);
    }
    const QByteArray state = netstat[0].data();
    // The state text runs from byte 50 to the byte before the reply's last one.
    EXPECT_EQ(state.mid(50, state.size() - 51), "LISTEN");

    // Every reader is a TCP reader on its own address and port.
    QTcpSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    client.connectToHost(net.readerAddress(1), net.readerPort(1));
    ASSERT_TRUE(client.waitForConnected(kLimitMs));
    client.write("\r?ver\r");
    // The counts show that the one connection reached reader 1 and not reader 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return net.reader(1).commandTexts().contains("?ver"); }, kLimitMs));
    EXPECT_EQ(net.reader(1).tcpClientCount(), 1);
    EXPECT_EQ(net.reader(0).tcpClientCount(), 0);
}

TEST(DiscoveryNetwork, TakenPortFallsBackToAFreeOneAndSaysSo)
{
    DiscoveryNetwork first;
    first.addReader({At("127.0.6.11"), 27110, {}});
    ASSERT_TRUE(first.start(At("127.0.6.255")));
    const quint16 taken = first.readerPort(0);

    DiscoveryNetwork second;
    second.addReader({At("127.0.6.11"), taken, {}});
    // Each network is given a different discovery address so their UDP listeners do not clash; the
    // second reader gets another nonzero port, while strict mode makes start fail instead.
    ASSERT_TRUE(second.start(At("127.0.6.254")));
    EXPECT_NE(second.readerPort(0), taken);
    EXPECT_NE(second.readerPort(0), 0);

    DiscoveryNetwork strict;
    strict.setStrictPorts(true);
    strict.addReader({At("127.0.6.11"), taken, {}});
    EXPECT_FALSE(strict.start(At("127.0.6.253")));
}

TEST(DiscoveryNetwork, RefusesAnythingButLoopback)
{
    DiscoveryNetwork net;
    net.addReader({At("192.0.2.11"), 27110, {}});
    QString error;
    // A reader outside 127/8 fails start with a message naming the allowed form, and a
    // non-loopback discovery address fails even with no readers.
    EXPECT_FALSE(net.start(At("127.0.7.255"), DiscoveryNetwork::kQueryPort, &error));
    EXPECT_TRUE(error.contains("127.x.y.z"));
    DiscoveryNetwork other;
    EXPECT_FALSE(other.start(At("192.0.2.255")));
}

TEST(DiscoveryNetwork, ProgramPrintsTheReadersItPlays)
{
    QProcess process;
    process.start(QStringLiteral(VELTRIM_PROGRAM_DIR "/readersim"),
                  {"--discovery", "127.0.8.255", "--reader", "127.0.8.11:0", "--reader", "127.0.8.12:0"});
    ASSERT_TRUE(process.waitForStarted(kLimitMs));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += process.readAllStandardOutput();
            // The wait also ends if the program exits early, so its stderr can be shown at once.
            return out.contains("ready\n") || process.state() == QProcess::NotRunning;
        },
        kLimitMs));
    ASSERT_TRUE(out.contains("ready\n")) << out.constData() << process.readAllStandardError().constData();
    EXPECT_TRUE(out.contains("discovery 127.0.8.255:49460\n"));
    EXPECT_TRUE(out.contains("reader 127.0.8.11:"));
    EXPECT_TRUE(out.contains("reader 127.0.8.12:"));
    // The program runs until it is told to stop.
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(kLimitMs));
}
