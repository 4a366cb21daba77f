/*
 * Tests reader discovery over UDP on loopback. First, DiscoveryReply's column parsers are checked
 * on built who and netstat replies. Then a Responder plays several readers: it records each query
 * that reaches its listener and answers from one socket per reader address, so ReaderDiscovery has
 * to tell readers apart by sender. The search sends a netstat query and then a who query to each
 * target, and combines the answers for each sender. It emits finished when done, or at once on
 * cancel.
 */
#include "network/readerdiscovery.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The address is padded to 24 characters so that the MAC starts at the same column in every reply
// with a five-digit port.
QString Who(const QString& port, const QString& mac)
{
    // name (16) | port (17-21) | address (22-45) | MAC prefix (46-58) | MAC tail (59-66)
    return QStringLiteral("READER     PORT=") + port + QStringLiteral(" IP=127.0.0.1").leftJustified(24) +
           QStringLiteral("MAC=02-7B-C4-") + mac + QStringLiteral("\r\n");
}

// Readers on two loopback addresses answering the queries that reach one UDP socket.
struct Responder {
    QUdpSocket listener;
    // One socket per source address, each answering as a separate reader.
    std::vector<std::unique_ptr<QUdpSocket>> readers;
    // Payloads in the order they arrived.
    QList<QByteArray> queries;

    // Returns false if any bind fails. ports[i] is the port that reader i reports, and reader i's
    // MAC tail ends in i+1.
    bool start(const QStringList& sources, const QStringList& ports)
    {
        listener.setProxy(QNetworkProxy::NoProxy);
        if (!listener.bind(QHostAddress(QStringLiteral("127.0.4.1")), 0))
            return false;
        for (const QString& s : sources) {
            auto r = std::make_unique<QUdpSocket>();
            r->setProxy(QNetworkProxy::NoProxy);
            if (!r->bind(QHostAddress(s), 0))
                return false;
            readers.push_back(std::move(r));
        }
        QObject::connect(&listener, &QUdpSocket::readyRead, [this, ports] {
            while (listener.hasPendingDatagrams()) {
                const QNetworkDatagram d = listener.receiveDatagram();
                queries.append(d.data());
                // Every reader answers every query from its own socket back to the querying
                // socket, so one query draws one reply per source. With no sources, nothing is
                // answered.
                for (size_t i = 0; i < readers.size(); ++i) {
                    const QString reply =
                        d.data() == "\r?netstat\r"
                            ? QStringLiteral("TCP").leftJustified(50) + QStringLiteral("LISTEN\r")
                            : Who(ports[int(i)], QStringLiteral("00-00-%1").arg(i + 1, 2, 10, QLatin1Char('0')));
                    readers[i]->writeDatagram(reply.toLatin1(), d.senderAddress(), d.senderPort());
                }
            }
        });
        return true;
    }
};

} // namespace

TEST(DiscoveryReply, ColumnsOfTheReplies)
{
    FoundReader r;
    DiscoveryReply::applyWho(r, Who("27111", "AA-BB-CC"), true);
    EXPECT_EQ(r.port, "27111");
    EXPECT_EQ(r.mac, "AA-BB-CC");

    struct Case {
        int length;
        bool whole;
        const char* port;
    };
    // A reply that stops inside the port column: the search takes nothing, the multi-terminal
    // what there is.
    const QString who = Who("27111", "AA-BB-CC");
    // With whole set, a reply cut to 22 characters gives no port while 23 gives "27111". Without
    // it, the parser keeps whatever digits are present, so 19 characters give "271".
    const Case cases[] = {{22, true, ""}, {23, true, "27111"}, {19, false, "271"}, {22, false, "27111"}};
    for (const Case& c : cases) {
        FoundReader f;
        DiscoveryReply::applyWho(f, who.left(c.length), c.whole);
        EXPECT_EQ(f.port, QString::fromLatin1(c.port)) << c.length << " " << c.whole;
    }
    FoundReader s;
    DiscoveryReply::applyNetstat(s, QString(50, QLatin1Char(' ')) + "X"); // 51: too short
    EXPECT_TRUE(s.state.isEmpty());
    // The state is read from column 50 on, and the trailing CR is removed.
    DiscoveryReply::applyNetstat(s, QString(50, QLatin1Char(' ')) + "LISTEN\r");
    EXPECT_EQ(s.state, "LISTEN");
}

TEST(ReaderDiscovery, AsksNetstatThenWhoAndListsEveryReaderBySender)
{
    Responder responder;
    ASSERT_TRUE(responder.start({"127.0.4.11", "127.0.4.12"}, {"27110", "27111"}));
    // setTargetPort sends the queries to the responder's listener.
    ReaderDiscovery search(25, false, CodePage(CodePage::Kind::Western));
    search.setTargetPort(responder.listener.localPort());
    QSignalSpy sent(&search, &ReaderDiscovery::querySent);
    QSignalSpy done(&search, &ReaderDiscovery::finished);
    search.start({QStringLiteral("127.0.4.1")});
    EXPECT_TRUE(search.running());
    ASSERT_TRUE(done.wait(20000));
    EXPECT_FALSE(search.running());

    // querySent carries the payload as its second argument. netstat goes first, then who, and the
    // responder saw exactly those two.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0][1].toByteArray(), "\r?netstat\r");
    EXPECT_EQ(sent[1][1].toByteArray(), "\r?who\r");
    EXPECT_EQ(responder.queries, (QList<QByteArray>{"\r?netstat\r", "\r?who\r"}));
    // There is one entry per sender address, combining the state from that reader's netstat reply
    // with the port and MAC tail from its who reply.
    ASSERT_EQ(search.found().size(), 2);
    EXPECT_EQ(search.found()[0].address, "127.0.4.11");
    EXPECT_EQ(search.found()[0].port, "27110");
    EXPECT_EQ(search.found()[0].state, "LISTEN");
    EXPECT_EQ(search.found()[1].address, "127.0.4.12");
    EXPECT_EQ(search.found()[1].port, "27111");
    EXPECT_EQ(search.found()[1].mac, "00-00-02");
}

TEST(ReaderDiscovery, EveryTargetInTurnAndCancelEndsAtOnce)
{
    Responder responder;
    ASSERT_TRUE(responder.start({}, {}));
    ReaderDiscovery search(25, true, CodePage(CodePage::Kind::Western));
    search.setTargetPort(responder.listener.localPort());
    QSignalSpy sent(&search, &ReaderDiscovery::querySent);
    QSignalSpy done(&search, &ReaderDiscovery::finished);
    // The same target listed twice is queried twice: two targets with two queries each make four
    // sends. With no readers, nothing is found.
    search.start({QStringLiteral("127.0.4.1"), QStringLiteral("127.0.4.1")});
    ASSERT_TRUE(done.wait(20000));
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(search.found().isEmpty());

    search.start({QStringLiteral("127.0.4.1")});
    // cancel emits finished before returning and stops the search, so the second finished is
    // counted already.
    search.cancel();
    EXPECT_EQ(done.size(), 2);
    EXPECT_FALSE(search.running());
}
