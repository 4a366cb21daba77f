/*
 * Drives one TCP client link to a reader through three states (Down, Connecting, Up), fed by the
 * socket's signals and a single-shot connect timer. open starts an attempt, and the first of
 * connect, error, disconnect, close or timer settles it through finishOpen or close. Received
 * bytes pass through the decoder into the row's log and out as textReceived. Writes clear the send
 * flag until bytesWritten shows the queue empty.
 */
#include "network/readerconnection.h"

#include "app/commandframe.h"
#include "network/readertext.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

int ReaderConnection::ConnectWaitLimit(const QString& delayText, bool socketWasOpen)
{
    bool ok = false;
    const int value = delayText.trimmed().toInt(&ok);
    // Only a positive number counts: "250" gives 250, while "", "0", "-5" or "abc" give 1500 after
    // an open socket and 80 otherwise.
    if (ok && value > 0)
        return value;
    return socketWasOpen ? kWaitAfterClose : kWaitFresh;
}

ReaderConnection::ReaderConnection(int row, CodePage page, QObject* parent)
    : QObject(parent), m_row(row), m_page(page), m_socket(new QTcpSocket(this))
{
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &ReaderConnection::onTimer);
    connect(m_socket, &QTcpSocket::connected, this, &ReaderConnection::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &ReaderConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ReaderConnection::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ReaderConnection::onError);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        // bytesWritten can come several times for one write: drained goes out for each batch,
        // while the send flag turns true only once nothing remains queued.
        if (m_socket->bytesToWrite() == 0)
            m_sendDone = true;
        emit drained();
    });
}

ReaderConnection::~ReaderConnection()
{
    // The signals are cut first, so the abort's notices never reach this object while it is being
    // destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

qint64 ReaderConnection::queued() const { return m_socket->bytesToWrite(); }

bool ReaderConnection::socketOpen() const { return m_socket->state() != QAbstractSocket::UnconnectedState; }

QString ReaderConnection::peerAddress() const
{
    const QHostAddress a = m_socket->peerAddress();
    // The address goes through toIPv4Address so it is shown in plain dotted form.
    return a.isNull() ? QString() : QHostAddress(a.toIPv4Address()).toString();
}

quint16 ReaderConnection::peerPort() const { return m_socket->peerPort(); }

QString ReaderConnection::localAddress() const
{
    const QHostAddress a = m_socket->localAddress();
    return a.isNull() ? QString() : QHostAddress(a.toIPv4Address()).toString();
}

quint16 ReaderConnection::localPort() const { return m_socket->localPort(); }

void ReaderConnection::open(const QString& address, quint16 port, int waitLimitMs)
{
    const bool wasOpen = socketOpen();
    if (wasOpen) {
        m_socket->abort();
    }
    if (waitLimitMs <= 0)
        waitLimitMs = wasOpen ? kWaitAfterClose : kWaitFresh;
    m_address = address;
    m_port = port;
    m_connectTimer.stop();
    // A fresh decoder keeps decoding state from the previous connection out of this one.
    m_decoder = StreamDecoder();
    const QHostAddress host(address.trimmed());
    // QHostAddress only parses literals, so a host name fails here, as do IPv6 addresses and
    // 0.0.0.0.
    if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol || host.toIPv4Address() == 0) {
        setState(State::Down);
        emit opened(false);
        return;
    }
    // Reset so a write pending on the aborted socket does not leave sendComplete false.
    m_sendDone = true;
    setState(State::Connecting);
    m_connectTimer.start(waitLimitMs);
    m_socket->connectToHost(host, port);
}

void ReaderConnection::close()
{
    m_connectTimer.stop();
    // The earlier state decides the signals: from Connecting all three (stateChanged,
    // opened(false), closed), from Up stateChanged and closed, from Down none.
    const bool wasConnecting = m_state == State::Connecting;
    const bool wasDown = m_state == State::Down;
    // Down before the abort: the socket's own close notice then finds nothing left to do.
    m_state = State::Down;
    m_socket->abort();
    // The abort discards unsent bytes, so nothing is left pending.
    m_sendDone = true;
    if (!wasDown)
        emit stateChanged(State::Down);
    if (wasConnecting)
        emit opened(false);
    if (!wasDown)
        emit closed();
}

bool ReaderConnection::write(const QByteArray& bytes)
{
    if (m_state != State::Up)
        return false;
    // Cleared before writing; a failed write restores it at once, otherwise bytesWritten sets it
    // once the queue is empty.
    m_sendDone = false;
    if (m_socket->write(bytes) < 0) {
        m_sendDone = true;
        return false;
    }
    return true;
}

bool ReaderConnection::sendCommand(LinkFlags& link, const QByteArray& command)
{
    if (m_state != State::Up)
        return false;
    // FrameCommand only runs while the link is up.
    return write(FrameCommand(link, command));
}

void ReaderConnection::appendLog(const QString& text) { ReaderText::append(m_log, text); }

void ReaderConnection::setState(State state)
{
    // Filtering repeats makes stateChanged mean a real change.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void ReaderConnection::finishOpen(bool up)
{
    m_connectTimer.stop();
    setState(up ? State::Up : State::Down);
    emit opened(up);
}

void ReaderConnection::onConnected()
{
    // A connected notice arriving after a timeout or close finds the attempt settled and is
    // ignored.
    if (m_state == State::Connecting)
        finishOpen(true);
}

void ReaderConnection::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    const QString text = m_decoder.decode(bytes, m_page);
    // An empty decode result produces no log entry and no signal.
    if (text.isEmpty())
        return;
    appendLog(text);
    emit textReceived(text);
}

void ReaderConnection::onDisconnected()
{
    if (m_state == State::Down)
        return;
    // A peer's disconnect goes through close, so the row sees the same signals as a local close.
    close();
}

void ReaderConnection::onError()
{
    const QAbstractSocket::SocketError code = m_socket->error();
    const QString description = m_socket->errorString();
    if (m_state == State::Down)
        return;
    // The notice first (the row's owner may show it), then the row goes down; every way out
    // of a connect attempt ends its wait, a refusal included.
    if (code != QAbstractSocket::RemoteHostClosedError)
        emit socketError(description, int(code));
    close();
}

void ReaderConnection::onTimer()
{
    if (m_state != State::Connecting)
        return;
    // The connect may be complete with its notice still queued behind this timer: take one
    // look without waiting (the notice, if it comes now, ends the attempt itself).
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        m_socket->waitForConnected(0);
    // waitForConnected can deliver the connected notice right here, settling the attempt through
    // onConnected; this check keeps it from being settled twice.
    if (m_state != State::Connecting)
        return;
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        finishOpen(true);
    else
        close();
}
