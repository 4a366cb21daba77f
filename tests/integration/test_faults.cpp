// Peers that misbehave on purpose: a reader that floods and then drops the connection, a storm
// of random datagrams, more server connections at once than the servers take. The window must
// stay up, keep every byte it took in, and keep its memory bounded (resident size read from
// /proc). Loopback only. The minute-long variants live in bench/, not here.

#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "link/linkcontrol.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/logfile.h"
#include "mainwindow/rxviews.h"
#include "network/readerserver.h"
#include "program/startup.h"
#include "readersimulator.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

qint64 ResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct FaultyPeers : ::testing::Test {
    AppState state;
    QTemporaryDir dir;
    std::unique_ptr<frmTerm> w;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
    }

    void type(const QString& command)
    {
        Child<QLineEdit>(*w, "txtTxData")->setText(command);
        QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Return);
    }
};

QByteArray Lines(int first, int count)
{
    QByteArray out;
    out.reserve(count * 64);
    for (int i = first; i < first + count; ++i)
        out += QByteArray::number(i).rightJustified(8, '0') + " DECODE OK 0123456789ABCDEFGHIJKLMNOPQRSTUVW\r\n";
    return out;
}

} // namespace

TEST_F(FaultyPeers, AReaderThatFloodsAndDropsLosesNothingAndLeavesMemoryBounded)
{
    QTcpServer reader;
    ASSERT_TRUE(reader.listen(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemotePort = reader.serverPort();
    w = std::make_unique<frmTerm>(state);
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = reader.nextPendingConnection();
    const QString logPath = dir.filePath(QStringLiteral("flood.log"));
    ASSERT_TRUE(w->log().fncLogOpen(logPath));
    EventPump::waitUntil([] { return false; }, 200); // the window settles before the baseline
    const qint64 before = ResidentKiB();

    // 32 MiB, handed to the socket a slice at a time so the sender's own buffers stay small
    // (the sender lives in this process too).
    const QByteArray slice = Lines(0, 16384); // 1 MiB
    const int slices = 32;
    int written = 0;
    ASSERT_TRUE(EventPump::waitUntil(
        [&] {
            while (written < slices && peer->bytesToWrite() < 2 * slice.size()) {
                peer->write(slice);
                ++written;
            }
            return written == slices && peer->bytesToWrite() == 0;
        },
        120000));
    peer->disconnectFromHost();
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 10000));
    const qint64 expected = qint64(slice.size()) * slices;
    ASSERT_TRUE(EventPump::waitUntil([&] { return QFileInfo(logPath).size() >= expected; }, 30000))
        << QFileInfo(logPath).size() << " of " << expected;
    w->log().close();

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.size(), expected);
    log.seek(log.size() - slice.size());
    EXPECT_EQ(log.read(slice.size()), slice);
    // A copy of the flood kept anywhere would be 32 MiB as bytes, 64 MiB as text.
    const qint64 growth = ResidentKiB() - before;
    EXPECT_LT(growth, 24 * 1024) << growth << " KiB";
    w->views().flush();
    EXPECT_TRUE(w->views().txtRxData->toPlainText().contains(QString::fromLatin1(Lines(16383, 1)).trimmed()));
}

TEST_F(FaultyPeers, AStormOfRandomDatagramsLeavesTheUdpLinkWorking)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.bindUdp(0));
    state.settings.InterfaceKind = 4;
    w = std::make_unique<frmTerm>(state);
    w->link().fncUDP_Close();
    w->link().udpRemotePort = sim.udpPort();
    w->link().fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    const quint16 target = w->link().wsUDP()->localPort();
    ASSERT_NE(target, 0);
    EventPump::waitUntil([] { return false; }, 200);
    const qint64 before = ResidentKiB();

    QUdpSocket storm;
    QRandomGenerator random(20261213);
    std::vector<char> bytes(2048);
    for (int i = 0; i < 4000; ++i) {
        const int size = 1 + int(random.bounded(2048u));
        for (int k = 0; k < size; ++k)
            bytes[size_t(k)] = char(random.bounded(256u));
        storm.writeDatagram(bytes.data(), size, QHostAddress::LocalHost, target);
        if (i % 200 == 199)
            EventPump::waitUntil([] { return false; }, 5);
    }
    EventPump::waitUntil([] { return false; }, 500);

    // Still a working link afterwards.
    w->views().clear();
    type(QStringLiteral("?ver"));
    EXPECT_TRUE(EventPump::waitUntil(
        [&] {
            w->views().flush();
            return w->views().txtRxData->toPlainText().contains(QStringLiteral("Sys"));
        },
        5000));
    const qint64 growth = ResidentKiB() - before;
    EXPECT_LT(growth, 32 * 1024) << growth << " KiB";
}

TEST_F(FaultyPeers, SeventyConnectionsAtOnceAreTakenUpToTheLimitAndAllEndCleanly)
{
    // The ports come from the settings file; one found free may be taken by a test running
    // beside before the window listens, so the start is tried again on other ports.
    for (int attempt = 0; attempt < 20; ++attempt) {
        w.reset();
        quint16 bar = 0, bmp = 0;
        {
            QTcpServer a, b;
            ASSERT_TRUE(a.listen(QHostAddress::LocalHost, 0));
            ASSERT_TRUE(b.listen(QHostAddress::LocalHost, 0));
            bar = a.serverPort();
            bmp = b.serverPort();
        }
        const QString path = dir.filePath(QStringLiteral("Veltrim.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Interface=5\nUDPADDR=127.0.0.1\nTCPADDR=127.0.0.1\nSERVERADDR=127.0.0.1\nBARPORT=" +
                QByteArray::number(bar) + "\nBMPPORT=" + QByteArray::number(bmp) + "\n");
        f.close();
        Startup::PrepareSettings(state, "\"" + path + "\"", "/nonexistent/Veltrim.ini");
        w = std::make_unique<frmTerm>(state);
        if (state.LinkState == "OK")
            break;
    }
    ASSERT_EQ(state.LinkState, "OK");
    ReaderServer* server = w->link().wsBAR0();
    const int limit = server->maxConnections();

    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < 70; ++i) {
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, server->serverPort());
    }
    // Every peer is either taken or turned away; none is left hanging.
    ASSERT_TRUE(EventPump::waitUntil(
        [&] {
            int settled = 0;
            for (const auto& p : peers)
                if (p->state() == QAbstractSocket::ConnectedState || p->state() == QAbstractSocket::UnconnectedState)
                    ++settled;
            return settled == 70 && server->connections().size() == std::min(limit, 70);
        },
        10000))
        << server->connections().size() << " taken, limit " << limit;
    EXPECT_LE(server->connections().size(), limit);
    for (const auto& p : peers)
        if (p->state() == QAbstractSocket::ConnectedState)
            p->write("4901234567894\r\n");
    for (const auto& p : peers)
        p->disconnectFromHost();
    EXPECT_TRUE(EventPump::waitUntil([&] { return server->connections().isEmpty(); }, 10000))
        << server->connections().size() << " still open";
    EXPECT_TRUE(server->isListening());
}
