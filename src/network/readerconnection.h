#pragma once

#include "app/codepage.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;
struct LinkFlags;

// One networked reader driven as a TCP client (a row of the multi-terminal and of the IP
// search). It owns its socket, its connect timer, its decoder and its log, so many readers run
// side by side without sharing anything. Connecting is passive: `open` starts the socket and the
// timer and returns; `opened` reports the outcome once, on whichever comes first of the connect,
// an error, a close and the timer.
class ReaderConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Down, Connecting, Up };
    Q_ENUM(State)

    // Connect waits with an empty (or zero) delay box: longer when an open socket had to be
    // closed first.
    static constexpr int kWaitAfterClose = 1500;
    static constexpr int kWaitFresh = 80;
    // The wait limit for a delay box text. A limit of 0 would never end a wait, so an empty box,
    // 0 or anything that is not a positive number gives the default.
    static int ConnectWaitLimit(const QString& delayText, bool socketWasOpen);

    ReaderConnection(int row, CodePage page, QObject* parent = nullptr);
    ~ReaderConnection() override;

    int row() const { return m_row; }
    State state() const { return m_state; }
    bool isUp() const { return m_state == State::Up; }
    // Whether the socket is anything but closed (connecting, up, closing).
    bool socketOpen() const;
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }
    // The socket's ends while up (empty/0 otherwise).
    QString peerAddress() const;
    quint16 peerPort() const;
    QString localAddress() const;
    quint16 localPort() const;

    // Starts a connection; any open socket is closed first. `waitLimitMs` <= 0 gives the default.
    // An address of 0.0.0.0 (or none) is not tried: the row goes down and `opened(false)` follows.
    void open(const QString& address, quint16 port, int waitLimitMs);
    // Down at once; `closed` follows when the row was not already down.
    void close();

    // Writes bytes as they are; false when not up.
    bool write(const QByteArray& bytes);
    // Writes `command` framed by the one framing function.
    bool sendCommand(LinkFlags& link, const QByteArray& command);
    // False from a write until the socket has written it all; true again on close.
    bool sendComplete() const { return m_sendDone; }
    // Bytes written and not yet handed to the network.
    qint64 queued() const;

    // The row's log: everything received and every command sent, made readable.
    const QString& log() const { return m_log; }
    void appendLog(const QString& text);
    void clearLog() { m_log.clear(); }

signals:
    void stateChanged(ReaderConnection::State state);
    // The end of one `open`: up or not.
    void opened(bool up);
    // Text as received, before the log's processing (the log already has it).
    void textReceived(const QString& text);
    // A socket error other than the peer closing; the row goes down right after it.
    void socketError(const QString& description, int code);
    void closed();
    // Some queued bytes left.
    void drained();

private:
    void setState(State state);
    void finishOpen(bool up);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError();
    void onTimer();

    int m_row;
    CodePage m_page;
    StreamDecoder m_decoder;
    QTcpSocket* m_socket;
    QTimer m_connectTimer;
    State m_state = State::Down;
    QString m_address;
    quint16 m_port = 0;
    QString m_log;
    bool m_sendDone = true;
};
