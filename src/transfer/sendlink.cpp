/*
 * Presents the window's main link as a `SendLink` for one file send, with the link kind fixed when
 * the object is built. A closed link, a TCP disconnect and a lost serial port all become `lost`.
 * Bytes written on the TCP socket or serial port become `drained`, which lets a waiting send look
 * at `queued()` again. Only the TCP socket and serial port present at construction are connected.
 */
#include "transfer/sendlink.h"

#include "app/appstate.h"
#include "link/linkcontrol.h"
#include "link/serialport.h"
#include "link/transmitpath.h"

#include <QTcpSocket>
#include <QUdpSocket>

MainLinkTarget::MainLinkTarget(AppState& state, LinkControl& link, TransmitPath& tx, QObject* parent)
    : SendLink(parent), m_state(state), m_link(link), m_tx(tx), m_kind(state.settings.InterfaceKind)
{
    connect(&m_link, &LinkControl::linkClosed, this, &SendLink::lost);
    if (QTcpSocket* tcp = m_link.wsTCP()) {
        connect(tcp, &QTcpSocket::bytesWritten, this, &SendLink::drained);
        connect(tcp, &QTcpSocket::disconnected, this, &SendLink::lost);
    }
    if (SerialPort* port = serial()) {
        connect(port, &SerialPort::lost, this, &SendLink::lost);
        connect(port, &SerialPort::bytesWritten, this, &SendLink::drained);
    }
}

SerialPort* MainLinkTarget::serial() const
{
    // Only UDP and TCP client links have no serial port; USB uses the USB port and every other
    // kind uses the RS-232C port.
    switch (static_cast<LinkKind>(m_kind)) {
    case LinkKind::Udp:
    case LinkKind::TcpClient: return nullptr;
    case LinkKind::USB: return m_link.comUSB();
    default: return m_link.comRS232C();
    }
}

bool MainLinkTarget::isUp() const
{
    // A change of link kind while the send runs ends it like a lost link.
    if (m_state.settings.InterfaceKind != m_kind)
        return false;
    switch (static_cast<LinkKind>(m_kind)) {
    case LinkKind::Udp: return m_link.wsUDP() && m_link.wsUDP()->state() == QAbstractSocket::BoundState;
    case LinkKind::TcpClient: return m_link.wsTCP() && m_link.wsTCP()->state() == QAbstractSocket::ConnectedState;
    default: {
        SerialPort* port = serial();
        return port && port->isOpen();
    }
    }
}

void MainLinkTarget::write(const QByteArray& bytes)
{
    // TCP bytes collect in the socket's buffer and leave in large writes at the next turn of
    // the event loop; a send waits for that through `drained`.
    m_tx.fncTxChar(bytes);
}

qint64 MainLinkTarget::queued() const
{
    if (static_cast<LinkKind>(m_kind) == LinkKind::TcpClient)
        return m_link.wsTCP() ? m_link.wsTCP()->bytesToWrite() : 0;
    // UDP keeps no write queue here, so a wait on output ends at once.
    if (static_cast<LinkKind>(m_kind) == LinkKind::Udp)
        return 0;
    SerialPort* port = serial();
    return port && port->isOpen() ? port->outBufferCount() : 0;
}

bool MainLinkTarget::cts() const
{
    SerialPort* port = serial();
    // With no open serial port, CTS counts as raised, so a CTS wait never holds up other links.
    return !port || !port->isOpen() || port->cts();
}

int MainLinkTarget::handshaking() const
{
    SerialPort* port = serial();
    // -1 marks a link without a serial port, matching the base class default.
    return port ? port->handshaking() : -1;
}

void MainLinkTarget::setHandshaking(int mode)
{
    if (SerialPort* port = serial())
        port->setHandshaking(mode);
}
