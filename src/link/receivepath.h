#pragma once

#include "app/codepage.h"
#include "link/linestamps.h"
#include "link/rxtext.h"
#include "link/serialport.h"
#include "link/streamclaims.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

struct AppState;
class LinkControl;

// Everything the reader sends on the main link arrives here: each link's bytes become text as
// one stream, so a double-byte character split between chunks shows whole; the ACK protocol is
// answered, captures are fed and the text is shown.
class ReceivePath : public QObject {
    Q_OBJECT
public:
    ReceivePath(AppState& state, LinkControl& link, QObject* parent = nullptr);

    // Who takes an endpoint's bytes instead of the views (a picture capture).
    StreamClaims& claims() { return m_claims; }

    // The hex tool is open: every received chunk is also kept for it.
    void setHexCapture(bool on) { m_hexCapture = on; }
    // "RxErr Stop": a line error closes the link.
    void setStopOnLineError(bool on) { m_stopOnLineError = on; }
    // Time stamps on the lines shown (and logged); captures get the text as it came.
    void setLineStamps(bool on) { m_lineStamps = on; }
    bool lineStamps() const { return m_lineStamps; }

    void onSerialReceived(SerialPort* port);
    void onTcpReceived();
    void onUdpReceived();
    void onSerialLineEvent(SerialPort* port, SerialPort::Event e);

    // Bytes waiting at the link's end that the receive handler has not taken yet.
    qint64 pendingCount() const;

    // Shared tail of every chunk: macro capture, reply capture or display. `stamps` is the
    // stream's line stamper, `heldBack` whether its decoder keeps bytes of the next character.
    void deliverText(const QString& text, LineStamper* stamps = nullptr, bool heldBack = false);

signals:
    // Text for the views (and the log): both the control-code and the plain view show it.
    void textReceived(const QString& text);
    // Any chunk arrived on a serial or TCP endpoint that nobody claims (tmrRx restarts).
    void chunkArrived();
    // Milliseconds from the last send to this reply.
    void responseTime(qint64 ms);
    // "最終受信時間HH:mm:ss" for the debug label.
    void lastReceive(const QString& text);
    // CTS or DSR of a serial port changed.
    void lineChanged(SerialPort* port, SerialPort::Event e);
    // Text went into CapturedReplies (ReplyCapture 1) instead of the views.
    void replyCaptured();
    // A UDP reply while a discovery query collects them (mode = ReplyCapture 2 or 3).
    void readerListReply(int mode, const QString& ip, const QString& text);
    // A line-error notice for the transmit box (empty: clear it again).
    void transmitNotice(const QString& text);
    // A line error closed the link.
    void beepRequested();

private:
    void handleText(int endpoint, const QByteArray& chunk, const std::function<void(const QByteArray&)>& sendAck);
    // The link's stream has ended (closed or opened afresh): what it still holds is shown.
    void endStreams();
    void captureHex(const QByteArray& bytes);
    void stampResponse();
    void showLastReceive();
    CodePage codePage() const;

    AppState& m_state;
    LinkControl& m_link;
    StreamClaims m_claims;
    bool m_hexCapture = false;
    bool m_stopOnLineError = false;
    qint64 m_lastReceiveSecond = -1;
    bool m_lineStamps = false;
    LineStamper m_datagramStamps;
    // Per endpoint (RS-232C, USB, TCP client): the unfinished character and terminator.
    struct Stream {
        StreamDecoder text;
        RxText::TerminatorCounter terminators;
        LineStamper stamps;
    };
    std::array<Stream, 3> m_streams;
};
