/*
 * Runs ReaderServer on a loopback port and connects real QTcpSocket clients to it, pumping the
 * event loop through EventPump until a condition holds or the wait runs out. The tests cover
 * per-connection buffers and replies through the received signal, the connection cap and
 * connectionRefused, idle closing and close(), and reading a flood in slices no larger than
 * ServerConnection::kReadSlice.
 */
#include "app/eventpump.h"
#include "network/readerserver.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct ServerFixture : ::testing::Test {
    ReaderServer server;
    std::vector<std::unique_ptr<QTcpSocket>> readers;

    // Port 0 lets the system pick a free port, read back later with serverPort().
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }

    QTcpSocket* connectReader()
    {
        auto s = std::make_unique<QTcpSocket>();
        // Without NoProxy a system proxy setting could route the loopback connection elsewhere.
        s->setProxy(QNetworkProxy::NoProxy);
        s->connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(s->waitForConnected(3000));
        // The fixture owns every client socket, so each stays open until the test ends unless a
        // test closes it.
        readers.push_back(std::move(s));
        return readers.back().get();
    }

    bool waitFor(const std::function<bool()>& done) { return EventPump::waitUntil(done, 3000); }
};

} // namespace

TEST_F(ServerFixture, EachConnectionKeepsItsOwnBytesAndAnswersAlone)
{
    QTcpSocket* a = connectReader();
    QTcpSocket* b = connectReader();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 2; }));
    // The handler answers only once a buffer ends in a carriage return, so a's "one" waits for its
    // later "\r"; the buffers are never cleared here, so each reply echoes all of its connection's
    // bytes.
    QObject::connect(&server, &ReaderServer::received, [](ServerConnection* c) {
        if (c->buffer().endsWith('\r'))
            c->write("ACK:" + c->buffer());
    });
    a->write("one");
    b->write("two\r");
    a->write("\r");
    // Each expected reply, such as "ACK:one\r", is eight bytes.
    ASSERT_TRUE(waitFor([&] { return a->bytesAvailable() >= 8 && b->bytesAvailable() >= 8; }));
    EXPECT_EQ(a->readAll(), "ACK:one\r");
    EXPECT_EQ(b->readAll(), "ACK:two\r");
    EXPECT_TRUE(server.connections()[0]->remoteName().startsWith("127.0.0.1:"));
}

TEST_F(ServerFixture, ConnectionsPastTheLimitAreRefusedAndAClosedOneFreesItsSlot)
{
    // Caps the server at two connections.
    server.setLimits(2, 0);
    int refused = 0;
    QObject::connect(&server, &ReaderServer::connectionRefused, [&] { ++refused; });
    connectReader();
    QTcpSocket* second = connectReader();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 2; }));
    QTcpSocket* third = connectReader();
    // The third socket is counted as refused and closed by the server, while the two kept
    // connections remain.
    ASSERT_TRUE(waitFor([&] { return refused == 1 && third->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server.connections().size(), 2);

    second->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 1; }));
    connectReader();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 2; }));
    EXPECT_EQ(refused, 1);
}

TEST_F(ServerFixture, AQuietConnectionIsClosedAfterItsIdleTimeAndCloseEndsThemAll)
{
    // A 150 ms idle time: a connection that sends nothing is closed soon after it is accepted.
    server.setLimits(64, 150);
    QTcpSocket* quiet = connectReader();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return quiet->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(server.connections().isEmpty());

    server.setLimits(64, 0);
    connectReader();
    connectReader();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 2; }));
    server.close();
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(server.connections().isEmpty());
    EXPECT_TRUE(waitFor([&] {
        // readers[0] is the quiet socket closed above; the two later ones must be disconnected by
        // close().
        return readers[1]->state() == QAbstractSocket::UnconnectedState &&
               readers[2]->state() == QAbstractSocket::UnconnectedState;
    }));
}

// A reader that sends megabytes at once is read in slices: no single chunk handed on is large.
TEST_F(ServerFixture, AFloodingReaderIsReadInBoundedSlices)
{
    QTcpSocket* a = connectReader();
    ASSERT_TRUE(waitFor([&] { return server.connections().size() == 1; }));
    qint64 largest = 0;
    qint64 total = 0;
    QObject::connect(&server, &ReaderServer::received, [&](ServerConnection* c) {
        largest = std::max<qint64>(largest, c->buffer().size());
        total += c->buffer().size();
        // Clearing after each signal makes buffer().size() the size of one slice rather than a
        // running total.
        c->buffer().clear();
    });
    const QByteArray flood(8 * 1024 * 1024, 'x');
    a->write(flood);
    // Fill the kernel's buffers before the server reads anything.
    while (a->bytesToWrite() > 0 && a->waitForBytesWritten(200)) {
    }
    ASSERT_TRUE(EventPump::waitUntil([&] { return total == flood.size(); }, 30000));
    EXPECT_LE(largest, ServerConnection::kReadSlice);
}
