#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// One reader connected to a server. Each connection has its own socket, receive buffer and
// idle timer, so many readers can be served side by side without sharing any state.
class ServerConnection : public QObject {
    Q_OBJECT
public:
    // `idleTimeoutMs` 0: the connection may stay quiet for ever.
    ServerConnection(QTcpSocket* socket, int idleTimeoutMs, QObject* parent);

    // The most one read takes from the socket.
    static constexpr qint64 kReadSlice = 32 * 1024;
    ~ServerConnection() override;

    QHostAddress peerAddress() const { return m_peer; }
    quint16 peerPort() const { return m_peerPort; }
    // "address:port", the way the server list names a connection.
    QString remoteName() const;
    // The peer's address, IPv4 addresses in their plain form.
    QString remoteIp() const;

    // Bytes received and not yet taken by whoever handles the server's data.
    QByteArray& buffer() { return m_buffer; }
    void write(const QByteArray& bytes);
    // Ends the connection; `closed` follows once.
    void close();

signals:
    void received(ServerConnection* connection);
    void closed(ServerConnection* connection);

private:
    void onReadyRead();
    void finish();

    QTcpSocket* m_socket;
    QHostAddress m_peer;
    quint16 m_peerPort = 0;
    QByteArray m_buffer;
    QTimer m_idle;
    bool m_finished = false;
};

// A server the readers connect to (the barcode server and the image server): listens on one
// port, accepts up to its connection limit and refuses the rest, and frees a slot as soon as a
// connection closes. What the readers send is handled by whoever connects to `received`.
class ReaderServer : public QObject {
    Q_OBJECT
public:
    explicit ReaderServer(QObject* parent = nullptr);
    ~ReaderServer() override;

    // Limits for connections accepted from now on: at most `maxConnections` (1-64) at once,
    // each closed after `idleTimeoutMs` of silence (0: never).
    void setLimits(int maxConnections, int idleTimeoutMs);
    int maxConnections() const { return m_max; }

    bool listen(const QHostAddress& address, quint16 port);
    bool isListening() const;
    quint16 serverPort() const;
    QHostAddress serverAddress() const;
    QString errorString() const;
    // Stops listening and ends every connection.
    void close();

    const QList<ServerConnection*>& connections() const { return m_connections; }

signals:
    void connectionOpened(ServerConnection* connection);
    void received(ServerConnection* connection);
    void connectionClosed(ServerConnection* connection);
    // A reader beyond the limit was turned away.
    void connectionRefused(const QHostAddress& peer);
    // The server started or stopped listening (its port may have changed).
    void listeningChanged();

private:
    void acceptPending();

    QTcpServer* m_server;
    QList<ServerConnection*> m_connections;
    int m_max = 64;
    int m_idleMs = 0;
};
