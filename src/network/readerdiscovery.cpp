/*
 * Runs the UDP reader search as a timer-driven sequence: for each target, "?netstat", a quiet
 * wait, "?who", another quiet wait, then the next target, finishing after the last. Replies merge
 * into one FoundReader per sender address, filled from fixed columns chosen by the query in
 * progress, and are also appended to the collected text. Each start makes a new socket; finish
 * closes it and emits finished.
 */
#include "network/readerdiscovery.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

namespace DiscoveryReply {

void applyNetstat(FoundReader& reader, const QString& reply)
{
    // Reading starts at index 50, the 51st character, and stops before the last: a 60-character
    // reply gives characters 51 to 59.
    if (reply.size() > 51)
        reader.state = reply.mid(50, reply.size() - 51);
}

void applyWho(FoundReader& reader, const QString& reply, bool wholeColumns)
{
    // With wholeColumns a 22-character reply gives no port; without it, a 19-character reply still
    // gives the three characters from index 16.
    if (!wholeColumns || reply.size() > 22)
        reader.port = reply.mid(16, 5);
    if (!wholeColumns || reply.size() > 67)
        reader.mac = reply.mid(58, 8);
}

} // namespace DiscoveryReply

ReaderDiscovery::ReaderDiscovery(int quietMs, bool wholeColumns, CodePage page, QObject* parent)
    : QObject(parent), m_quietMs(quietMs), m_wholeColumns(wholeColumns), m_page(page)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &ReaderDiscovery::onQuiet);
}

ReaderDiscovery::~ReaderDiscovery() = default;

void ReaderDiscovery::start(const QStringList& targets)
{
    m_found.clear();
    m_collected.clear();
    m_targets = targets;
    m_target = 0;
    // Replacing the socket leaves replies to an earlier search behind with the old one.
    delete m_socket;
    m_socket = new QUdpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QUdpSocket::readyRead, this, &ReaderDiscovery::onReadyRead);
    if (m_targets.isEmpty() || !m_socket->bind(QHostAddress::AnyIPv4, 0)) {
        // Nothing to ask, or no socket to ask with: the search ends empty, on the next turn
        // like any other end.
        m_step = Step::Collect;
        // Deferred, so finished is never emitted from inside start.
        QTimer::singleShot(0, this, &ReaderDiscovery::finish);
        return;
    }
    m_step = Step::Netstat;
    sendQuery();
}

void ReaderDiscovery::cancel()
{
    if (m_step == Step::Idle)
        return;
    m_quiet.stop();
    finish();
}

void ReaderDiscovery::sendQuery()
{
    const QByteArray datagram = m_step == Step::Netstat ? QByteArray("\r?netstat\r") : QByteArray("\r?who\r");
    const QString target = m_targets.at(m_target);
    // The wait starts before the send, so even an immediate reply finds the timer running and
    // restarts it.
    m_quiet.start(m_quietMs);
    m_socket->writeDatagram(datagram, QHostAddress(target), m_targetPort);
    emit querySent(target, datagram);
}

void ReaderDiscovery::onQuiet()
{
    if (m_step == Step::Netstat) {
        m_step = Step::Who;
        sendQuery();
        return;
    }
    // Only a "?who" wait moves on to the next target: with targets A and B the order is A netstat,
    // A who, B netstat, B who, finish.
    if (m_step == Step::Who && ++m_target < m_targets.size()) {
        m_step = Step::Netstat;
        sendQuery();
        return;
    }
    finish();
}

void ReaderDiscovery::onReadyRead()
{
    bool any = false;
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (!d.isValid())
            continue; // a datagram that cannot be read is skipped
        any = true;
        if (m_step == Step::Idle)
            continue;
        // Keying on the plain IPv4 text makes every reply from one reader land on the same entry.
        const QString sender = QHostAddress(d.senderAddress().toIPv4Address()).toString();
        const QString text = StreamDecoder::decodeWhole(d.data(), m_page);
        auto it =
            std::find_if(m_found.begin(), m_found.end(), [&](const FoundReader& r) { return r.address == sender; });
        if (it == m_found.end()) {
            m_found.append(FoundReader{sender, {}, {}, {}, {}});
            it = m_found.end() - 1;
        }
        // Each reply refreshes the stamp, so it holds the time of the last answer.
        it->dateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (m_step == Step::Netstat)
            DiscoveryReply::applyNetstat(*it, text);
        else if (m_step == Step::Who)
            DiscoveryReply::applyWho(*it, text, m_wholeColumns);
        m_collected += text;
    }
    // Every batch restarts the wait, so a step ends only after a full quiet interval with no
    // replies.
    if (any && (m_step == Step::Netstat || m_step == Step::Who))
        m_quiet.start(m_quietMs);
}

void ReaderDiscovery::finish()
{
    // The guard keeps cancel, the deferred empty-search finish and the timer from emitting
    // finished twice.
    if (m_step == Step::Idle)
        return;
    m_quiet.stop();
    m_step = Step::Idle;
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
        // Null afterwards, so onReadyRead's loop stops and the next start has no old socket to
        // delete.
        m_socket = nullptr;
    }
    emit finished();
}
