#pragma once

#include "app/codepage.h"
#include "link/rxtext.h"
#include "link/serialport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

struct AppState;
class LinkControl;

// What the receive path hands on to the window. Unset hooks are simply skipped.
struct RxHooks {
    std::function<void(const QString&)> showRtf;          // control-code view
    std::function<void(const QString&)> showTxt;          // plain view (+ log)
    std::function<void()> startRxTimer;                   // tmrRx, 150 ms
    std::function<bool()> hexToolVisible;
    std::function<void(qint64 ms)> showResponseTime;      // lblDispTime
    std::function<void(const QString&)> showLastReceive;  // lblDebug
    // Picture transfer owns the endpoint (0 RS-232C, 1 USB, 2 TCP): the bytes are theirs.
    std::function<void(int endpoint)> imageReceive;
    // An overrun on the endpoint while a picture transfer owns it: the block is asked again.
    std::function<void(int endpoint)> imageOverrun;
    // UDP discovery replies (ReplyCapture 2 and 3): sender and text.
    std::function<void(int mode, const QString& ip, const QString& text)> readerListReply;
    // Serial line states for the lamps and the link icon.
    std::function<void(SerialPort* port, SerialPort::Event e)> lineChanged;
    // "RxErr Stop" check box and the transmit box message.
    std::function<bool()> rxErrStop;
    std::function<void(const QString&)> setTransmitText;
    std::function<void()> beep;
};

// Everything the reader sends on the main link arrives here: each link's bytes become text as
// one stream, so a double-byte character split between chunks shows whole; the ACK protocol is
// answered, captures are fed and the text is shown.
class ReceivePath : public QObject {
    Q_OBJECT
public:
    ReceivePath(AppState& state, LinkControl& link, RxHooks hooks, QObject* parent = nullptr);

    void onSerialReceived(SerialPort* port);
    void onTcpReceived();
    void onUdpReceived();
    void onSerialLineEvent(SerialPort* port, SerialPort::Event e);

    // Bytes waiting at the link's end that the receive handler has not taken yet.
    qint64 pendingCount() const;

    // Shared tail of every chunk: macro capture, reply capture or display.
    void deliverText(const QString& text);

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
    RxHooks m_hooks;
    // Per endpoint (RS-232C, USB, TCP client): the unfinished character and terminator.
    struct Stream {
        StreamDecoder text;
        RxText::TerminatorCounter terminators;
    };
    std::array<Stream, 3> m_streams;
};
