/*
 * Turns bytes from the two serial ports, the TCP socket and the UDP socket into text for the
 * views, reply capture and line stamps. Each serial or TCP endpoint keeps a Stream: its decoder
 * holds an unfinished character across chunks, and its terminator counter drives ACK replies. UDP
 * datagrams are decoded whole. When the claims report an endpoint as taken, its bytes are left to
 * them. Serial line events are either passed on, answered with a reopen after a BREAK, or close
 * the link.
 */
#include "link/receivepath.h"

#include "app/tickcount.h"
#include "app/appstate.h"
#include "app/codepage.h"
#include "app/eventpump.h"
#include "app/operationhold.h"
#include "link/linkcontrol.h"
#include "link/rxtext.h"
#include "link/transmitpath.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

ReceivePath::ReceivePath(AppState& state, LinkControl& link, QObject* parent)
    : QObject(parent), m_state(state), m_link(link), m_claims(state.ImageTransferBusy)
{
    // Both serial ports are wired whichever one is current. Each lambda carries its port, so one
    // handler serves both and can tell which endpoint spoke.
    for (SerialPort* p : {link.comRS232C(), link.comUSB()}) {
        connect(p, &SerialPort::received, this, [this, p] { onSerialReceived(p); });
        connect(p, &SerialPort::lineEvent, this, [this, p](SerialPort::Event e) { onSerialLineEvent(p, e); });
    }
    connect(&link, &LinkControl::tcpReadyRead, this, &ReceivePath::onTcpReceived);
    connect(&link, &LinkControl::udpReadyRead, this, &ReceivePath::onUdpReceived);
    connect(&link, &LinkControl::heldByteReset, this, &ReceivePath::endStreams);
    // An endpoint opened afresh belongs to the views again, whoever claimed it before.
    connect(&link, &LinkControl::streamRestarting, this, [this](int endpoint) { m_claims.revoke(endpoint); });
}

// Read on every call, so a changed setting applies from the next chunk on.
CodePage ReceivePath::codePage() const { return CodePage::forSystem(m_state.settings.JapaneseSystem); }

void ReceivePath::endStreams()
{
    // Terminator progress is dropped, and finish() returns what the decoder still held. That rest
    // is delivered, then the stamps are reset so the next line starts fresh.
    for (Stream& s : m_streams) {
        s.terminators.reset();
        const QString rest = s.text.finish();
        if (!rest.isEmpty())
            deliverText(rest, &s.stamps);
        s.stamps.reset();
    }
}

void ReceivePath::captureHex(const QByteArray& bytes)
{
    // These are the raw bytes, before any decoding.
    if (!bytes.isEmpty() && m_hexCapture)
        m_state.HexCaptureStream.append(bytes);
}

void ReceivePath::showLastReceive()
{
    // The label shows whole seconds, and the local time costs a time-zone lookup (a stat of
    // the zone file) per call: a stream of chunks asks once per second at most.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second == m_lastReceiveSecond)
        return;
    m_lastReceiveSecond = second;
    emit lastReceive(QString::fromUtf8("最終受信時間") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void ReceivePath::stampResponse()
{
    // The difference to the last send is reported in TickCount units. For example, a send at 1000
    // and a receive at 1250 give 250.
    m_state.LastReceiveTime = TickCount();
    emit responseTime(m_state.LastReceiveTime - m_state.LastSendTime);
}

void ReceivePath::deliverText(const QString& text, LineStamper* stamps, bool heldBack)
{
    // Macro reply capture sees every text. ReplyCapture 1 takes the text instead of the views, so
    // nothing is shown.
    if (m_state.MacroReplyCapture)
        m_state.appendMacroReply(text);
    if (m_state.ReplyCapture == 1) {
        m_state.CapturedReplies += text;
        emit replyCaptured();
        return;
    }
    if (m_lineStamps && stamps) {
        const QString stamped = stamps->stamp(text, QTime::currentTime(), heldBack);
        // The stamper can return nothing yet, for instance while a line is still open; then
        // nothing is emitted.
        if (!stamped.isEmpty())
            emit textReceived(stamped);
        return;
    }
    emit textReceived(text);
}

void ReceivePath::handleText(int endpoint, const QByteArray& chunk,
                             const std::function<void(const QByteArray&)>& sendAck)
{
    Stream& stream = m_streams[endpoint];
    const CodePage page = codePage();
    // The text is empty when the chunk ended inside a multibyte character.
    const QString text = stream.text.decode(chunk, page);
    if (text.isEmpty()) {
        // A lead byte alone: no text yet, but its line (when it begins one) began now.
        if (m_lineStamps && m_state.ReplyCapture != 1)
            stream.stamps.stamp(text, QTime::currentTime(), true);
        return;
    }
    if (m_state.settings.AckEnabled) {
        // feed returns how many terminators completed, including one split over earlier chunks,
        // and one ACK byte goes out for each. Two terminators in one chunk give two ACKs.
        const int acks = stream.terminators.feed(text, page.toText(m_state.TerminatorText));
        for (int i = 0; i < acks; ++i)
            sendAck(QByteArray(1, '\x06'));
    } else {
        stream.terminators.reset(); // switched off: a half terminator from before is void
    }
    // heldBack tells the stamper that part of a character is still waiting in the decoder.
    deliverText(text, &stream.stamps, !stream.text.held().isEmpty());
}

void ReceivePath::onSerialReceived(SerialPort* port)
{
    // A notification that arrives after the port closed reads nothing.
    if (!port->isOpen())
        return;
    showLastReceive();
    const int endpoint = port == m_link.comUSB() ? LinkControl::USB : LinkControl::RS232C;
    if (m_claims.deliverReadable(endpoint))
        return;
    emit chunkArrived();
    // chunkArrived is emitted even when nothing is waiting to be read.
    if (port->inBufferCount() == 0)
        return;
    const QByteArray chunk = port->readAll();
    stampResponse();
    captureHex(chunk);
    if (chunk.isEmpty())
        return;
    // ACKs go back out on the port the chunk came in on.
    handleText(endpoint, chunk, [port](const QByteArray& ack) { port->write(ack); });
}

void ReceivePath::onTcpReceived()
{
    QTcpSocket* tcp = m_link.wsTCP();
    if (m_claims.deliverReadable(LinkControl::TCP))
        return;
    emit chunkArrived();
    const QByteArray chunk = tcp->readAll();
    stampResponse();
    captureHex(chunk);
    if (chunk.isEmpty())
        return;
    handleText(LinkControl::TCP, chunk, [tcp](const QByteArray& ack) { tcp->write(ack); });
}

void ReceivePath::onUdpReceived()
{
    QUdpSocket* udp = m_link.wsUDP();
    // One signal can stand for several datagrams, so all of them are drained here.
    while (udp->hasPendingDatagrams()) {
        showLastReceive();
        const QNetworkDatagram d = udp->receiveDatagram();
        const QByteArray chunk = d.data();
        stampResponse();
        captureHex(chunk);
        if (chunk.isEmpty())
            continue;
        // A datagram is a whole reply, and replies to a discovery come from many readers, so
        // each one is a stream of its own.
        QString text = StreamDecoder::decodeWhole(chunk, codePage());
        QHostAddress sender = d.senderAddress();
        if (sender.protocol() == QAbstractSocket::IPv6Protocol) {
            bool ok = false;
            const quint32 v4 = sender.toIPv4Address(&ok);
            if (ok)
                sender = QHostAddress(v4);
        }
        // Discovery queries also collect every reply and fill the reader list.
        if (m_state.ReplyCapture == 2 || m_state.ReplyCapture == 3) {
            m_state.CapturedReplies += text;
            emit readerListReply(m_state.ReplyCapture, sender.toString(), text);
        }
        // All datagrams share one stamper, because they have no per-endpoint stream.
        deliverText(text, &m_datagramStamps);
    }
}

void ReceivePath::onSerialLineEvent(SerialPort* port, SerialPort::Event e)
{
    const bool isUsb = port == m_link.comUSB();
    const int endpoint = isUsb ? LinkControl::USB : LinkControl::RS232C;
    const bool imageBusy = m_claims.claimed(endpoint);
    // The setting is copied once, so both notices of a BREAK follow the same choice even if events
    // change it during the pause.
    const bool stopOnError = m_stopOnLineError;
    auto closeLink = [&] {
        emit beepRequested();
        port->discardInput();
        port->close();
        if (isUsb)
            m_link.fncUSB_Close();
        else
            m_link.fncRS232_Close();
        // Tells any running transfer to stop.
        m_state.TransferAbort = true;
    };

    switch (e) {
    case SerialPort::Event::CtsChanged:
    case SerialPort::Event::DsrChanged: emit lineChanged(port, e); return;
    case SerialPort::Event::Break: {
        // The pause before reopening pumps events; the window must outlive it.
        const OperationHold hold(m_state);
        port->close();
        if (stopOnError)
            emit transmitNotice(QStringLiteral("detect BREAK signal"));
        EventPump::sleepMs(250);
        if (stopOnError)
            emit transmitNotice(QString());
        // The link may have been closed or switched meanwhile; then the port stays shut. A port
        // that will not open again takes the link down with it, as a failed open does.
        if (m_link.currentSerial() == port && m_state.LinkState != QLatin1String("NG") && !port->open(nullptr)) {
            if (isUsb)
                m_link.fncUSB_Close();
            else
                m_link.fncRS232_Close();
        }
        return;
    }
    case SerialPort::Event::Frame:
    case SerialPort::Event::Overrun:
    case SerialPort::Event::RxOver:
    case SerialPort::Event::RxParity:
        // An RS232C overrun outside an image transfer shows a notice and drops the input. During
        // an image transfer, USB answers an overrun with a NAK byte, while RS232C passes it to the
        // claim.
        if (!isUsb && e == SerialPort::Event::Overrun && !imageBusy) {
            emit transmitNotice(QString::fromUtf8("オーバーラン エラーが発生しました。"));
            port->discardInput();
        }
        if (isUsb && e == SerialPort::Event::Overrun && imageBusy)
            port->write(QByteArray(1, '\x15'));
        if (!isUsb && e == SerialPort::Event::Overrun && imageBusy)
            m_claims.deliverOverrun(endpoint);
        // With stop-on-error set and no image transfer, any of these four errors closes the link.
        if (stopOnError && !imageBusy)
            closeLink();
        return;
    case SerialPort::Event::TxFull:
    case SerialPort::Event::Dcb:
        // Only USB reacts to these events; for RS232C they are ignored.
        if (isUsb) {
            const OperationHold hold(m_state);
            emit beepRequested();
            port->discardInput();
            port->close();
            EventPump::sleepMs(500);
            m_link.fncUSB_Close();
            m_state.TransferAbort = true;
        }
        return;
    }
}

qint64 ReceivePath::pendingCount() const
{
    switch (KindOf(m_state.settings)) {
    case LinkKind::TcpClient: return m_link.wsTCP()->bytesAvailable();
    // pendingDatagramSize is -1 when no datagram waits, hence the clamp to 0. Only the next
    // datagram's size is counted.
    case LinkKind::Udp: return m_link.wsUDP()->pendingDatagramSize() > 0 ? m_link.wsUDP()->pendingDatagramSize() : 0;
    case LinkKind::USB: return m_link.comUSB()->isOpen() ? m_link.comUSB()->inBufferCount() : 0;
    case LinkKind::RS232C: return m_link.comRS232C()->isOpen() ? m_link.comRS232C()->inBufferCount() : 0;
    default: return 0;
    }
}
