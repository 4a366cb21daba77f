/*
 * Accepts reader TCP connections on one QTcpServer and wraps each accepted socket in a
 * ServerConnection. The connection buffers incoming bytes, restarts its idle timer on each read,
 * and emits received and closed with itself as the argument. ReaderServer keeps the list of live
 * connections and refuses sockets beyond the limit. When a connection reports closed, the server
 * removes it and deletes it later. Each connection's finished flag lets closed fire once, whether
 * the end comes from the peer, an error, the idle timer or close.
 */
#include "network/readerserver.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

ServerConnection::ServerConnection(QTcpSocket* socket, int idleTimeoutMs, QObject* parent)
    : QObject(parent), m_socket(socket), m_peer(socket->peerAddress()), m_peerPort(socket->peerPort())
{
    m_socket->setParent(this);
    // Answers (ACK, FIN) are a few bytes each and a reader waits for them.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, &ServerConnection::close);
    connect(m_socket, &QTcpSocket::readyRead, this, &ServerConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ServerConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A timeout error leaves the connection open; every other error ends it.
        if (e != QAbstractSocket::SocketTimeoutError)
            finish();
    });
    // With 0 the timer never starts, and onReadyRead's interval check keeps it off.
    if (idleTimeoutMs > 0)
        m_idle.start();
    // A reader flooding its connection is taken in slices, as the TCP client link is, so no
    // single read hands megabytes to the views and a fast sender is held back by TCP itself.
    m_socket->setReadBufferSize(kReadSlice);
    // Bytes may have come with the connection itself.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ServerConnection::onReadyRead, Qt::QueuedConnection);
}

ServerConnection::~ServerConnection() = default;

QString ServerConnection::remoteIp() const
{
    QHostAddress peer = m_peer;
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        peer = QHostAddress(v4);
    return peer.toString();
}

QString ServerConnection::remoteName() const { return remoteIp() + u':' + QString::number(m_peerPort); }

void ServerConnection::write(const QByteArray& bytes)
{
    // Once the connection has finished, writes are dropped.
    if (!m_finished)
        m_socket->write(bytes);
}

void ServerConnection::close()
{
    if (m_finished)
        return;
    m_socket->abort();
    finish();
}

void ServerConnection::onReadyRead()
{
    if (m_finished)
        return;
    // Appended, so bytes the handler has not yet taken stay at the front of the buffer.
    m_buffer += m_socket->readAll();
    // Every read restarts the idle countdown.
    if (m_idle.interval() > 0)
        m_idle.start();
    emit received(this);
}

void ServerConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_idle.stop();
    emit closed(this);
}

ReaderServer::ReaderServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->setProxy(QNetworkProxy::NoProxy);
    connect(m_server, &QTcpServer::newConnection, this, &ReaderServer::acceptPending);
}

ReaderServer::~ReaderServer()
{
    // The connections are children; they go without reporting to a half-destroyed server.
    for (ServerConnection* c : m_connections)
        c->disconnect(this);
}

void ReaderServer::setLimits(int maxConnections, int idleTimeoutMs)
{
    // A limit of 0 or less becomes 1; 100 becomes 64.
    m_max = std::clamp(maxConnections, 1, 64);
    // A negative timeout becomes 0, which means never.
    m_idleMs = std::max(idleTimeoutMs, 0);
}

bool ReaderServer::listen(const QHostAddress& address, quint16 port)
{
    const bool ok = m_server->listen(address, port);
    // Emitted even when listen fails, so views can refresh and show errorString.
    emit listeningChanged();
    return ok;
}

bool ReaderServer::isListening() const { return m_server->isListening(); }
quint16 ReaderServer::serverPort() const { return m_server->serverPort(); }
QHostAddress ReaderServer::serverAddress() const { return m_server->serverAddress(); }
QString ReaderServer::errorString() const { return m_server->errorString(); }

void ReaderServer::close()
{
    m_server->close();
    // Iterates over a copy because each close emits closed, and its handler removes that
    // connection from m_connections during the loop.
    const QList<ServerConnection*> open = m_connections;
    for (ServerConnection* c : open)
        c->close();
    emit listeningChanged();
}

void ReaderServer::acceptPending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The limit is checked against live connections only; lowering it leaves existing ones
        // open.
        if (m_connections.size() >= m_max) {
            emit connectionRefused(socket->peerAddress());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* c = new ServerConnection(socket, m_idleMs, this);
        m_connections << c;
        connect(c, &ServerConnection::received, this, &ReaderServer::received);
        connect(c, &ServerConnection::closed, this, [this](ServerConnection* closed) {
            m_connections.removeOne(closed);
            emit connectionClosed(closed);
            // deleteLater, because closed is still being emitted from inside this connection.
            closed->deleteLater();
        });
        emit connectionOpened(c);
    }
}
