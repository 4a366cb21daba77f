/*
 * Simulates readers on loopback addresses for a network search: each reader gets a ReaderSimulator
 * listening on TCP and its own UDP socket bound to its address, while one UDP listener receives
 * the queries. Readers are added first, then start() opens everything and stop() closes it; a
 * failing start calls stop, so nothing stays open after it. onQuery answers "?NETSTAT" and "?WHO"
 * once per reader from that reader's socket, in fixed-column text. RunDiscoveryNetwork builds the
 * reader list from arguments or defaults, starts the network, prints the real addresses and ports,
 * and runs the event loop.
 */
#include "discovery.h"

#include "readersimulator.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <cstdio>

// `sim` and `replies` exist only between start and stop; `replies` is bound to the reader's own
// address, so the source of a reply tells which reader answered.
struct DiscoveryNetwork::Reader {
    ReaderPlace place;
    std::unique_ptr<ReaderSimulator> sim;
    std::unique_ptr<QUdpSocket> replies;
};

namespace {

QByteArray Field(const QString& text, int width)
{
    // Pads with spaces to exactly `width` characters and cuts longer text, so later columns stay
    // in place.
    return text.leftJustified(width, QLatin1Char(' '), true).toLatin1();
}

QString MacFromAddress(const QHostAddress& address)
{
    const quint32 v = address.toIPv4Address();
    return QStringLiteral("%1-%2-%3")
        .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

bool IsLoopbackV4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && (address.toIPv4Address() >> 24) == 127;
}

DiscoveryNetwork::DiscoveryNetwork(QObject* parent) : QObject(parent) {}

DiscoveryNetwork::~DiscoveryNetwork() { stop(); }

QList<DiscoveryNetwork::ReaderPlace> DiscoveryNetwork::Readers(const QHostAddress& first, quint16 firstPort, int count)
{
    QList<ReaderPlace> list;
    for (int i = 0; i < count; ++i)
        list.append({QHostAddress(first.toIPv4Address() + quint32(i)), quint16(firstPort + i), {}});
    return list;
}

void DiscoveryNetwork::addReader(const ReaderPlace& place)
{
    auto r = std::make_shared<Reader>();
    r->place = place;
    if (r->place.macTail.isEmpty())
        r->place.macTail = MacFromAddress(place.address);
    m_readers.append(r);
}

bool DiscoveryNetwork::start(const QHostAddress& queryAddress, quint16 queryPort, QString* error)
{
    // Each failure closes whatever was already opened, and stores its text only when `error` is
    // given.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        stop();
        return false;
    };
    if (!IsLoopbackV4(queryAddress))
        return fail(QStringLiteral("%1: only 127.x.y.z is allowed").arg(queryAddress.toString()));
    for (const auto& r : m_readers) {
        if (!IsLoopbackV4(r->place.address))
            return fail(QStringLiteral("%1: only 127.x.y.z is allowed").arg(r->place.address.toString()));
        r->sim = std::make_unique<ReaderSimulator>();
        r->sim->setMacTail(r->place.macTail);
        QString why;
        // The requested port first; if that fails and the network is not strict, port 0 lets the
        // system pick a free one, and `why` holds the last attempt's error.
        if (!r->sim->listenTcp(r->place.port, &why, r->place.address) &&
            (m_strict || !r->sim->listenTcp(0, &why, r->place.address)))
            return fail(QStringLiteral("TCP %1:%2: %3").arg(r->place.address.toString()).arg(r->place.port).arg(why));
        r->replies = std::make_unique<QUdpSocket>();
        r->replies->setProxy(QNetworkProxy::NoProxy);
        // Port 0, because only the source address of a reply matters.
        if (!r->replies->bind(r->place.address, 0))
            return fail(QStringLiteral("UDP %1: %2").arg(r->place.address.toString(), r->replies->errorString()));
    }
    // The listener opens last, after every reader has a simulator and a reply socket, because
    // onQuery uses both.
    m_listener = new QUdpSocket(this);
    m_listener->setProxy(QNetworkProxy::NoProxy);
    if (!m_listener->bind(queryAddress, queryPort))
        return fail(
            QStringLiteral("UDP %1:%2: %3").arg(queryAddress.toString()).arg(queryPort).arg(m_listener->errorString()));
    connect(m_listener, &QUdpSocket::readyRead, this, &DiscoveryNetwork::onQuery);
    return true;
}

void DiscoveryNetwork::stop()
{
    delete m_listener;
    m_listener = nullptr;
    for (const auto& r : m_readers) {
        // Each simulator closes its connections before it is destroyed; a second stop finds
        // everything null and does nothing.
        if (r->sim)
            r->sim->closeAll();
        r->sim.reset();
        r->replies.reset();
    }
}

int DiscoveryNetwork::readerCount() const { return int(m_readers.size()); }

// Valid only after a successful start; before it, and after stop, `sim` is null.
ReaderSimulator& DiscoveryNetwork::reader(int i) { return *m_readers.at(i)->sim; }

QHostAddress DiscoveryNetwork::readerAddress(int i) const { return m_readers.at(i)->place.address; }

quint16 DiscoveryNetwork::readerPort(int i) const
{
    const auto& r = m_readers.at(i);
    // 0 when not started, otherwise the port actually bound, which may differ from place.port.
    return r->sim ? r->sim->tcpPort() : 0;
}

QString DiscoveryNetwork::readerMac(int i) const { return m_readers.at(i)->place.macTail; }

QHostAddress DiscoveryNetwork::queryAddress() const { return m_listener ? m_listener->localAddress() : QHostAddress(); }

quint16 DiscoveryNetwork::queryPort() const { return m_listener ? m_listener->localPort() : 0; }

// 6 + 22 + 22 = 50 characters come before the state.
QByteArray DiscoveryNetwork::NetstatReply(const QHostAddress& address, quint16 port)
{
    // Columns 1-6 protocol, 7-28 local end, 29-50 remote end, 51 on the state, then CR.
    return Field(QStringLiteral("TCP"), 6) + Field(QStringLiteral("%1:%2").arg(address.toString()).arg(port), 22) +
           Field(QStringLiteral("0.0.0.0:0"), 22) + "LISTEN\r";
}

// The port is zero-padded to five digits (80 becomes "00080"), and Field cuts over-long text, so
// the columns never shift.
QByteArray DiscoveryNetwork::WhoReply(const QHostAddress& address, quint16 port, const QString& macTail)
{
    // Columns 1-11 name, 12-16 "PORT=", 17-21 port (five digits), 22-45 address,
    // 46-58 MAC prefix, 59-66 the last three MAC bytes, then CR LF.
    return Field(QStringLiteral("READERSIM"), 11) + "PORT=" + QByteArray::number(port).rightJustified(5, '0') +
           Field(QStringLiteral(" IP=%1").arg(address.toString()), 24) + "MAC=02-7B-C4-" + Field(macTail, 8) + "\r\n";
}

void DiscoveryNetwork::onQuery()
{
    while (m_listener && m_listener->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_listener->receiveDatagram();
        if (!d.isValid())
            continue;
        // Every valid datagram is recorded and signalled before the sender check, so queries from
        // other machines still show up.
        m_queries.append(d.data());
        emit queryReceived(d.data());
        // Only this machine is ever answered.
        if (!IsLoopbackV4(QHostAddress(d.senderAddress().toIPv4Address())))
            continue;
        const QByteArray query = d.data().trimmed().toUpper();
        for (const auto& r : m_readers) {
            QByteArray reply;
            if (query == "?NETSTAT")
                reply = NetstatReply(r->place.address, r->sim->tcpPort());
            else if (query == "?WHO")
                reply = WhoReply(r->place.address, r->sim->tcpPort(), r->place.macTail);
            else
                continue;
            // Each reply goes to the sender's address and port from the reader's own socket.
            r->replies->writeDatagram(reply, d.senderAddress(), d.senderPort());
        }
    }
}

int RunDiscoveryNetwork(const QString& queryAddress, const QStringList& readerSpecs, int readers,
                        const std::function<void(const QString&)>& say)
{
    const QHostAddress query(queryAddress);
    DiscoveryNetwork net;
    if (readerSpecs.isEmpty()) {
        // Readers at .11, .12, … of the query address's /24, ports 27110, 27111, …
        const QHostAddress first((query.toIPv4Address() & 0xFFFFFF00u) | 11u);
        for (const DiscoveryNetwork::ReaderPlace& place : DiscoveryNetwork::Readers(first, 27110, readers))
            net.addReader(place);
    }
    for (const QString& text : readerSpecs) {
        // The last colon splits address from port; a colon at 0 is refused, and an unparsable
        // address fails the loopback test below.
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        bool ok = colon > 0;
        const uint port = ok ? text.mid(colon + 1).toUInt(&ok) : 0;
        const QHostAddress address(text.left(colon));
        if (!ok || port > 65535 || !IsLoopbackV4(address)) {
            std::fprintf(stderr, "readersim: --reader %s: 127.x.y.z:PORT\n", qPrintable(text));
            // 2 for a bad reader spec, 1 when start fails, otherwise the event loop's exit code.
            return 2;
        }
        net.addReader({address, quint16(port), {}});
    }
    QString error;
    if (!net.start(query, DiscoveryNetwork::kQueryPort, &error)) {
        std::fprintf(stderr, "readersim: %s\n", qPrintable(error));
        return 1;
    }
    // Printed after start, so the ports shown are the ones really bound.
    say(QStringLiteral("discovery %1:%2").arg(net.queryAddress().toString()).arg(net.queryPort()));
    for (int i = 0; i < net.readerCount(); ++i)
        say(QStringLiteral("reader %1:%2 mac 02-7B-C4-%3")
                .arg(net.readerAddress(i).toString())
                .arg(net.readerPort(i))
                .arg(net.readerMac(i)));
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
