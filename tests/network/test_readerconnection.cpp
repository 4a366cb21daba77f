/*
 * Runs ReaderConnection against loopback sockets. It checks how the connect wait limit comes from
 * a delay setting, and how a refused or empty address ends the open with opened(false). It also
 * runs a full exchange with a local server: a framed command goes out, the reply is logged with
 * its control characters processed, and a close by the peer takes the connection down. Each test
 * owns its connection and waits on its signals through QSignalSpy or EventPump::waitUntil.
 */
#include "app/appstate.h"
#include "app/eventpump.h"
#include "network/readerconnection.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Nothing listens on the discard port of these loopback addresses: a connect is refused at once.
const QString kRefusingAddress = QStringLiteral("127.0.3.21");
constexpr quint16 kRefusingPort = 9;

CodePage Western() { return CodePage(CodePage::Kind::Western); }

} // namespace

TEST(ReaderConnection, WaitLimitNeverZero)
{
    struct Case {
        const char* delay;
        bool wasOpen;
        int limit;
    };
    // An empty, zero, negative or non-numeric delay falls back to 80 ms for a first open and 1500
    // ms when the connection was open before. A positive number is used as given, even when
    // padded, as " 250 " gives 250.
    const Case cases[] = {
        {"", false, 80},   {"", true, 1500},    {"0", false, 80},      {"0", true, 1500},
        {"-5", false, 80}, {"abc", true, 1500}, {"2000", false, 2000}, {" 250 ", true, 250},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReaderConnection::ConnectWaitLimit(c.delay, c.wasOpen), c.limit) << c.delay << " " << c.wasOpen;
}

TEST(ReaderConnection, RefusedConnectEndsTheWaitWithADelayOfZero)
{
    ReaderConnection row(1, Western());
    QSignalSpy opened(&row, &ReaderConnection::opened);
    QSignalSpy errors(&row, &ReaderConnection::socketError);
    // open returns before the outcome is known, so the row is still Connecting right after it.
    row.open(kRefusingAddress, kRefusingPort, ReaderConnection::ConnectWaitLimit("0", false));
    EXPECT_EQ(row.state(), ReaderConnection::State::Connecting);
    // A failed open gives one opened(false) together with exactly one socketError, and leaves
    // nothing queued to send.
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    EXPECT_EQ(row.state(), ReaderConnection::State::Down);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(row.sendComplete());
}

TEST(ReaderConnection, RefusalEndsTheWaitLongBeforeALongLimit)
{
    ReaderConnection row(1, Western());
    QSignalSpy opened(&row, &ReaderConnection::opened);
    row.open(kRefusingAddress, kRefusingPort, 600000);
    // The limit is ten minutes; only the refusal can end this wait within the test's time.
    ASSERT_TRUE(opened.wait(20000));
    EXPECT_FALSE(opened.at(0).at(0).toBool());
}

TEST(ReaderConnection, EmptyAddressStaysDownWithoutTrying)
{
    ReaderConnection row(3, Western());
    QSignalSpy opened(&row, &ReaderConnection::opened);
    row.open(QStringLiteral("0.0.0.0"), 27110, 1500);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    EXPECT_EQ(row.state(), ReaderConnection::State::Down);
}

TEST(ReaderConnection, SendsFramedLogsRepliesAndGoesDownWhenThePeerCloses)
{
    QTcpServer server;
    server.setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick a free port, and NoProxy makes the connection reach the listener
    // directly.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ReaderConnection row(2, Western());
    QSignalSpy opened(&row, &ReaderConnection::opened);
    row.open(QStringLiteral("127.0.0.1"), server.serverPort(), 0);
    // The connection may already be up when open returns, so the spy is checked before waiting.
    ASSERT_TRUE(opened.size() == 1 || opened.wait(10000));
    ASSERT_TRUE(opened.at(0).at(0).toBool());
    EXPECT_TRUE(row.isUp());
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(10000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);

    LinkFlags link;
    // With CR as both header and terminator, the bytes on the wire are "\r?ver\r". That is six
    // bytes, the count the read loop waits for.
    link.HeaderText = "\r";
    link.TerminatorText = "\r";
    ASSERT_TRUE(row.sendCommand(link, "?ver"));
    EXPECT_FALSE(row.sendComplete());
    QByteArray got;
    // Events are processed between the 100 ms reads so the connection's socket can write out its
    // queued bytes.
    for (int i = 0; i < 100 && got.size() < 6; ++i) {
        if (peer->waitForReadyRead(100))
            got += peer->readAll();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(got, "\r?ver\r");
    ASSERT_TRUE(EventPump::waitUntil([&] { return row.sendComplete(); }, 10000));

    QSignalSpy text(&row, &ReaderConnection::textReceived);
    // The ten bytes include a NUL. The log keeps the CR LF, the backspace erases the A and the NUL
    // is dropped, which leaves "V1.0\r\nB".
    peer->write("V1.0\r\nA\bB\0", 10);
    peer->flush();
    ASSERT_TRUE(EventPump::waitUntil([&] { return row.log().endsWith("B"); }, 10000));
    EXPECT_EQ(row.log(), "V1.0\r\nB");
    EXPECT_GE(text.size(), 1);

    QSignalSpy closed(&row, &ReaderConnection::closed);
    // After the peer closes, the connection emits closed, is Down, and write returns false.
    peer->close();
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_EQ(row.state(), ReaderConnection::State::Down);
    EXPECT_FALSE(row.write("x"));
}
