/*
 * Sends bytes to the reader over the link kind the settings name. Text is converted with the
 * system code page, framed or echoed as the caller asks, then written to the UDP socket, the TCP
 * client or a serial port. Server and multi-terminal kinds send nothing from here. Only serial
 * writes can wait for their output buffer to drain.
 */
#include "link/transmitpath.h"

#include "app/appstate.h"
#include "app/codepage.h"
#include "app/commandframe.h"
#include "app/eventpump.h"
#include "app/operationhold.h"
#include "link/linkcontrol.h"

#include <QHostInfo>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {

// A dotted address is tried first; otherwise a blocking name lookup gives the first address found.
// A null result means the datagram is not sent.
QHostAddress ResolveHost(const QString& host)
{
    QHostAddress a(NormaliseDottedAddress(host));
    if (!a.isNull())
        return a;
    const QHostInfo info = QHostInfo::fromName(host.trimmed());
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().first();
}

} // namespace

TransmitPath::TransmitPath(AppState& state, LinkControl& link, std::function<void(const QString&)> echo)
    : m_state(state), m_link(link), m_echo(std::move(echo))
{}

QByteArray TransmitPath::toAnsi(const QString& text) const
{
    return CodePage::forSystem(m_state.settings.JapaneseSystem).toBytes(text);
}

void TransmitPath::write(const QByteArray& bytes, bool wait)
{
    switch (KindOf(m_state.settings)) {
    case LinkKind::Udp: {
        QUdpSocket* udp = m_link.wsUDP();
        if (udp->state() != QAbstractSocket::BoundState)
            return;
        // The remote host is recorded before resolving, even if the name then fails to resolve.
        m_link.udpRemoteHost = m_link.UdpTargetHost;
        const QHostAddress to = ResolveHost(m_link.UdpTargetHost);
        if (!to.isNull())
            udp->writeDatagram(bytes, to, static_cast<quint16>(m_link.udpRemotePort));
        return;
    }
    case LinkKind::TcpClient: {
        QTcpSocket* tcp = m_link.wsTCP();
        if (tcp->state() == QAbstractSocket::ConnectedState)
            tcp->write(bytes);
        return;
    }
    case LinkKind::MultiTerminal:
    case LinkKind::TcpServer: return;
    default: break;
    }
    // Every other kind falls through to here: the USB port when the kind is USB, else the RS-232C
    // port.
    SerialPort* port = KindOf(m_state.settings) == LinkKind::USB ? m_link.comUSB() : m_link.comRS232C();
    if (!port->isOpen())
        return;
    port->write(bytes);
    if (!wait)
        return;
    const OperationHold hold(m_state);
    // Pumps events and sleeps 10 ms per round until the buffer is empty, stopping at once if the
    // port closes during a pump.
    while (port->isOpen() && port->outBufferCount() > 0) {
        EventPump::pump();
        if (!port->isOpen())
            break;
        EventPump::sleepMs(10);
    }
}

void TransmitPath::SendRaw(const QByteArray& bytes) { write(bytes, true); }

void TransmitPath::SendRaw(const QString& text) { write(toAnsi(text), true); }

void TransmitPath::SendFramed(const QString& text) { write(FrameCommand(m_state, toAnsi(text)), true); }

void TransmitPath::SendCommand(const QString& text)
{
    if (m_echo)
        m_echo(text + u'\r');
    SendFramed(text);
}

void TransmitPath::fncTx(const QString& text)
{
    if (m_echo)
        m_echo(text);
    SendRaw(text);
}

void TransmitPath::fncTxChar(const QByteArray& bytes) { write(bytes, false); }

void TransmitPath::fncTxChar(const QString& text) { write(toAnsi(text), false); }
