/*
 * Opens and closes the program's link of the chosen kind and reports it to the view. The kinds are
 * the RS232C or USB serial port, a TCP client, UDP, or the pair of barcode and image TCP servers.
 * fncComm_Open and fncComm_Close pick the routine for the kind in the settings. Each routine
 * starts with commonSteps, which clears m_failure, shows the state through ShowLinkState, and ends
 * with ShowPortInfo, which turns m_failure into the panel's reason while the link is down. The TCP
 * connect and the USB DSR wait pump events, so socket and port signals arrive mid-call; m_opening
 * and m_closingTcp keep those handlers from closing the link a second time.
 */
#include "link/linkcontrol.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "network/readerserver.h"
#include "link/comports.h"
#include "app/operationhold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUdpSocket>

QString NormaliseDottedAddress(const QString& host)
{
    static const QRegularExpression dotted(
        QStringLiteral("^\\s*(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\s*$"));
    const auto m = dotted.match(host);
    if (!m.hasMatch())
        return host.trimmed();
    QStringList parts;
    for (int i = 1; i <= 4; ++i)
        parts << QString::number(m.captured(i).toInt());
    return parts.join(u'.');
}

namespace {
// The address readers reach the servers on: the first non-loopback IPv4 address.
QString LocalIPv4()
{
    // Takes the first match in the order QNetworkInterface lists addresses, and falls back to
    // loopback when there is none.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

// "TCP [host:port]" and the like: the window title while a client link is chosen.
QString linkTitle(const QString& kind, const QString& host, int port)
{
    return kind + QStringLiteral(" [") + host + u':' + QString::number(port) + u']';
}
} // namespace

LinkControl::LinkControl(AppState& state, LinkView& view, std::unique_ptr<SerialPort> rs232c,
                         std::unique_ptr<SerialPort> usb, QObject* parent)
    : QObject(parent), m_state(state), m_view(view), m_rs232c(std::move(rs232c)), m_usb(std::move(usb))
{
    m_tcp = new QTcpSocket(this);
    m_tcp->setProxy(QNetworkProxy::NoProxy);
    // A reader flooding the link is taken in slices, so the window keeps answering and a
    // fast sender is slowed by TCP itself rather than piling megabytes into one chunk.
    m_tcp->setReadBufferSize(32 * 1024);
    m_udp = new QUdpSocket(this);
    m_udp->setProxy(QNetworkProxy::NoProxy);
    m_bar = new ReaderServer(this);
    m_bar->setObjectName(QStringLiteral("wsBAR0"));
    m_bmp = new ReaderServer(this);
    m_bmp->setObjectName(QStringLiteral("wsBMP0"));
    m_tmrTCP.setSingleShot(true);
    m_tmrTCP.setObjectName(QStringLiteral("tmrTCP"));

    // TcpConnected is what the connect loop in fncTCPC_Open polls while it pumps events.
    connect(m_tcp, &QTcpSocket::connected, this, [this] { m_state.TcpConnected = true; });
    connect(m_tcp, &QTcpSocket::bytesWritten, this, [this] { m_state.TcpSendDone = true; });
    connect(m_tcp, &QTcpSocket::readyRead, this, &LinkControl::tcpReadyRead);
    connect(m_udp, &QUdpSocket::readyRead, this, &LinkControl::udpReadyRead);
    connect(m_tcp, &QTcpSocket::disconnected, this, [this] {
        // Only an up TCP-client link is taken down, and not during our own abort or while the
        // connect wait is still running.
        if (!m_closingTcp && KindOf(m_state.settings) == LinkKind::TcpClient && m_state.IsLinkUp() && !m_opening) {
            fncTCPC_Close();
            // The failure is set after the close, because the close runs commonSteps, which clears
            // m_failure.
            showFailureAfterClose(
                3, {LinkFailure::Cause::PeerClosed, tcpRemoteHost + u':' + QString::number(tcpRemotePort), {}, {}});
        }
    });
    connect(m_tcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // Errors raised by our own abort are not recorded, so tcpFailure still sees the error of
        // the connect attempt.
        if (!m_closingTcp) {
            m_tcpError = e;
            m_tcpErrorText = m_tcp->errorString();
        }
        onSocketError(true);
    });
    connect(m_udp, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { onSocketError(false); });

    for (SerialPort* p : {m_rs232c.get(), m_usb.get()}) {
        // A vanished device closes the port at once; show the link down instead of flooding errors.
        connect(p, &SerialPort::lost, this, [this, p] {
            // A lost port matters only when it is the current link's port and the link is up; the
            // other port vanishing changes nothing shown.
            if (currentSerial() == p && m_state.IsLinkUp()) {
                const LinkFailure gone{LinkFailure::Cause::DeviceLost,
                                       QStringLiteral("COM") + QString::number(p->portNumber()),
                                       p->devicePath(),
                                       {}};
                if (p == m_usb.get())
                    fncUSB_Close();
                else
                    fncRS232_Close();
                showFailureAfterClose(p == m_usb.get() ? 1 : 0, gone);
            }
        });
    }
    // TcpSendDone starts true, as every TCP open and close leaves it.
    m_state.TcpSendDone = true;
    loadParameters();
}

LinkControl::~LinkControl()
{
    m_closingTcp = true;
    m_tcp->abort();
}

void LinkControl::loadParameters()
{
    const ProgramSettings& s = m_state.settings;
    for (SerialPort* p : {m_rs232c.get(), m_usb.get()}) {
        // A port number of 0 (automatic USB) leaves both ports on the numbers they already have;
        // both ports always get the same frame and handshaking.
        if (s.ComPortNumber != 0)
            p->setPortNumber(s.ComPortNumber);
        p->setSettings(s.SerialSettings);
        p->setHandshaking(s.FlowControl);
    }
    tcpRemoteHost = s.TcpRemoteAddress;
    tcpRemotePort = s.TcpRemotePort;
    udpRemoteHost = s.UdpRemoteAddress;
    barcodePort = s.BarcodeServerPort;
    imagePort = s.ImageServerPort;
    serverAddress = s.ServerListenAddress;
}

namespace {
bool IsPortNumber(int port) { return port >= 0 && port <= 65535; }
} // namespace

bool LinkControl::anyImageTransferBusy() const { return m_state.anyImageTransferBusy(); }

// Null for the network kinds and the multi-terminal kind.
SerialPort* LinkControl::currentSerial() const
{
    switch (KindOf(m_state.settings)) {
    case LinkKind::RS232C: return m_rs232c.get();
    case LinkKind::USB: return m_usb.get();
    default: return nullptr;
    }
}

QString LinkControl::executableTitle() const
{
    // Without an application object the fixed name is used.
    return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                        : QStringLiteral("Veltrim");
}

void LinkControl::fncComm_Open()
{
    // Opening waits for the port finder and the reader's lines while pumping events.
    const OperationHold hold(m_state);
    switch (KindOf(m_state.settings)) {
    case LinkKind::TcpServer: fncTCPS_Open(); break;
    case LinkKind::Udp: fncUDP_Open(); break;
    case LinkKind::TcpClient: fncTCPC_Open(); break;
    case LinkKind::USB: fncUSB_Open(); break;
    case LinkKind::MultiTerminal: break; // the multi-terminal window owns the readers meanwhile
    // Any other kind, RS232C included, opens the RS232C port.
    default: fncRS232_Open(); break;
    }
}

void LinkControl::fncComm_Close()
{
    // Closing TCP waits for the output to drain while pumping events.
    const OperationHold hold(m_state);
    switch (KindOf(m_state.settings)) {
    case LinkKind::TcpServer: fncTCPS_Close(); break;
    case LinkKind::Udp: fncUDP_Close(); break;
    case LinkKind::TcpClient: fncTCPC_Close(); break;
    case LinkKind::USB: fncUSB_Close(); break;
    case LinkKind::MultiTerminal: break;
    default: fncRS232_Close(); break;
    }
}

// Kind numbers used throughout: 0 RS232C, 1 USB, 3 TCP client, 4 UDP, 5 TCP server.
void LinkControl::commonSteps(int kind)
{
    // Every open and close starts without a reason; a failure sets its own.
    m_failure = {};
    emit heldByteReset();
    m_view.setKindChecked(kind);
    if (kind == 0) {
        // The first field of the frame settings is the speed: "115200,N,8,1" enables the speed
        // items and checks the 115200 one.
        const QString speed = m_state.settings.SerialSettings.section(u',', 0, 0);
        m_view.setSpeedItems(true, speed == QLatin1String("9600"), speed == QLatin1String("115200"));
    } else {
        m_view.setSpeedItems(false, false, false);
    }
    m_view.setLampPanelEnabled(kind == 0 || kind == 1);
}

void LinkControl::ShowLinkState(int state, const QString& text)
{
    // LinkState is "OK" for every non-zero state, the opening state (-1) included.
    m_state.LinkState = state != 0 ? QStringLiteral("OK") : QStringLiteral("NG");
    m_view.setLinkPictures(state == 0 ? LinkPicture::Down : state == 1 ? LinkPicture::Up : LinkPicture::Opening);
    // An empty text leaves the tooltip as it is; linkOpened and linkClosed fire only for states 1
    // and 0.
    if (!text.isEmpty())
        m_view.setLinkTooltip(text);
    if (state == 0)
        emit linkClosed();
    else if (state == 1)
        emit linkOpened();
}

bool LinkControl::openSerial(SerialPort& port, int number, bool rtsOn, QString* error)
{
    // COM0 names no port here, so an open with it fails rather than reusing the last one.
    port.setPortNumber(number);
    // Settings the port refuses end the open before the device is touched, with a fixed error
    // text.
    if (!port.setSettings(m_state.settings.SerialSettings)) {
        if (error)
            *error = QStringLiteral("Invalid property value");
        return false;
    }
    port.setHandshaking(m_state.settings.FlowControl);
    if (!port.open(error))
        return false;
    // Input waiting in the device from before this open is dropped.
    port.discardInput();
    port.setRts(rtsOn);
    return true;
}

void LinkControl::closeSerial(SerialPort& port)
{
    // RTS and DTR are dropped before the close; a port that is already closed is left alone.
    if (port.isOpen()) {
        port.setRts(false);
        port.setDtr(false);
        port.discardInput();
        port.close();
    }
}

void LinkControl::fncRS232_Open()
{
    commonSteps(0);
    ShowLinkState(-1, QStringLiteral("Connecting"));
    SerialPort& port = *m_rs232c;
    // An open port is closed first, so the open uses the current number and settings.
    if (port.isOpen()) {
        port.setRts(false);
        port.close();
    }
    emit streamRestarting(RS232C);
    const int n = m_state.settings.ComPortNumber;
    QString error;
    // openSerial has raised RTS; DTR goes up only once the port is open.
    if (openSerial(port, n, true, &error) && port.isOpen()) {
        port.setDtr(true);
        ShowLinkState(1, QStringLiteral("RS232C Connect COM") + QString::number(n));
    } else {
        m_failure = serialFailure(port, n, error);
        ShowLinkState(0, QStringLiteral("RS232C Disconnect COM") + QString::number(n));
    }
    ShowPortInfo(0);
}

void LinkControl::fncRS232_Close()
{
    commonSteps(0);
    ShowLinkState(0, QStringLiteral("RS232C Disconnect COM") + QString::number(m_state.settings.ComPortNumber));
    closeSerial(*m_rs232c);
    emit heldByteReset();
    ShowPortInfo(0);
}

void LinkControl::fncUSB_Open()
{
    // ComPortNumber 0 means automatic: the port finder hands out numbers to try, one after
    // another.
    const bool automatic = m_state.settings.ComPortNumber == 0;
    if (automatic)
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    commonSteps(1);
    ShowLinkState(-1, QStringLiteral("Connecting"));
    SerialPort& port = *m_usb;
    if (port.isOpen()) {
        port.setRts(false);
        port.close();
    }

    int previous = 0;
    int tried = m_state.settings.ComPortNumber;
    QString pendingError;
    LinkFailure failure{LinkFailure::Cause::NoReaderPort, {}, {}, {}};
    for (;;) {
        int number = m_state.settings.ComPortNumber;
        if (automatic) {
            // The finder gets the last number tried and returns the next one, or a number below 1
            // when there is none, possibly with an error text. Without a finder, the comma
            // expression sets an error and gives -1.
            number = m_portFinder ? m_portFinder(previous, &pendingError)
                                  : (pendingError = QStringLiteral("The port finder is not available"), -1);
            if (number < 1)
                break;
        }
        tried = number;
        emit streamRestarting(USB);
        QString error;
        // A manual open that fails ends with its failure; in automatic mode the refused port is
        // passed to the finder as the last one tried, and the walk goes on.
        if (!openSerial(port, number, false, &error)) {
            // The automatic walk goes on; a port it skipped is no reason to show.
            if (!automatic) {
                failure = serialFailure(port, number, error);
                break;
            }
            previous = number;
            continue;
        }
        // The reader raises DSR once its USB side is ready.
        EventPump::waitUntil([&] { return port.dsr(); }, 1500, 10);
        // With the settings' kind now RS232C, the port is accepted without DSR.
        if (port.dsr() || KindOf(m_state.settings) == LinkKind::RS232C) {
            port.setRts(true);
            port.setDtr(true);
            if (port.isOpen()) {
                QString tip = QStringLiteral("USB Connect COM") + QString::number(number);
                if (automatic)
                    tip += QStringLiteral(" (AUTO)");
                m_view.setLinkTooltip(tip);
                ShowLinkState(1, QString());
                // The number that worked is stored, so the next open uses it directly instead of
                // walking the ports again.
                m_state.settings.ComPortNumber = number;
                ShowPortInfo(1);
                return;
            }
        }
        // A missing DSR ends the walk even in automatic mode; only refused opens move on to the
        // next number.
        failure = {LinkFailure::Cause::NoDsr, QStringLiteral("COM") + QString::number(number), port.devicePath(), {}};
        port.close();
        break;
    }

    // An error from the port finder replaces whatever failure the walk recorded, and is also shown
    // as an error.
    if (automatic && !pendingError.isEmpty())
        failure = {LinkFailure::Cause::PortFinder, {}, {}, pendingError};
    m_failure = failure;
    if (automatic && !pendingError.isEmpty())
        m_view.showError(pendingError);
    m_view.setLinkTooltip(automatic ? QStringLiteral("USB Disconnect (AUTO)")
                                    : QStringLiteral("USB Disconnect COM") + QString::number(tried));
    ShowLinkState(0, QString());
    ShowPortInfo(1);
}

void LinkControl::fncUSB_Close()
{
    commonSteps(1);
    const int n = m_state.settings.ComPortNumber;
    m_view.setLinkTooltip(n == 0 ? QStringLiteral("USB Disconnect (AUTO)")
                                 : QStringLiteral("USB Disconnect COM") + QString::number(n));
    closeSerial(*m_usb);
    ShowLinkState(0, QString());
    ShowPortInfo(1);
    emit heldByteReset();
}

void LinkControl::fncTCPC_Open()
{
    commonSteps(3);
    ShowLinkState(-1, QStringLiteral("Connecting"));
    if (m_tcp->state() != QAbstractSocket::UnconnectedState) {
        // A socket that is not yet unconnected is aborted quietly, so its disconnect and error
        // events do not take the link down.
        abortTcpQuietly();
    }
    m_state.TcpConnected = false;
    m_state.TcpSendDone = true;
    // UnknownSocketError stays when no error arrives during the wait, and tcpFailure reports that
    // as a timeout.
    m_tcpError = QAbstractSocket::UnknownSocketError;
    m_tcpErrorText.clear();
    emit streamRestarting(TCP);

    m_opening = true;
    // The loop pumps events until the socket connects, the 1500 ms single-shot timer runs out, or
    // the socket falls back to unconnected. With a port outside 0-65535 no connect is made, so the
    // loop ends on its first pass and tcpFailure reports BadPort.
    m_tmrTCP.start(1500);
    if (IsPortNumber(tcpRemotePort))
        m_tcp->connectToHost(NormaliseDottedAddress(tcpRemoteHost), static_cast<quint16>(tcpRemotePort));
    while (!m_state.TcpConnected) {
        EventPump::pump();
        if (!m_tmrTCP.isActive() || m_tcp->state() == QAbstractSocket::UnconnectedState)
            break;
        EventPump::sleepMs(5);
    }
    m_tmrTCP.stop();
    m_opening = false;

    if (m_tcp->state() == QAbstractSocket::ConnectedState) {
        // Turns off the delaying of small writes, so short commands go out at once.
        m_tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ShowLinkState(1, QStringLiteral("TCP Connect"));
    } else {
        abortTcpQuietly();
        m_failure = tcpFailure();
        ShowLinkState(0, QStringLiteral("TCP Disconnect"));
    }
    ShowPortInfo(3);
    // The title is set after ShowPortInfo, which would otherwise overwrite it with the program's
    // name.
    m_view.setAppTitle(linkTitle(QStringLiteral("TCP"), tcpRemoteHost, tcpRemotePort));
}

void LinkControl::fncTCPC_Close()
{
    commonSteps(3);
    abortTcpQuietly();
    m_state.TcpConnected = false;
    m_state.TcpSendDone = true;
    emit heldByteReset();
    ShowLinkState(0, QStringLiteral("TCP Disconnect"));
    ShowPortInfo(3);
    m_view.setAppTitle(linkTitle(QStringLiteral("TCP"), tcpRemoteHost, tcpRemotePort));
}

void LinkControl::fncUDP_Open()
{
    commonSteps(4);
    ShowLinkState(-1, QStringLiteral("Connecting"));
    if (m_udp->state() != QAbstractSocket::UnconnectedState)
        m_udp->abort();
    m_state.TcpConnected = false;
    // The target host is fixed at open; the close copies it back into udpRemoteHost when it is not
    // empty.
    UdpTargetHost = udpRemoteHost;
    // Binds to any IPv4 address on port 0, which lets the system pick the local port; the remote
    // port is only range-checked here.
    if (IsPortNumber(udpRemotePort) && m_udp->bind(QHostAddress::AnyIPv4, 0) &&
        m_udp->state() == QAbstractSocket::BoundState) {
        ShowLinkState(1, QStringLiteral("UDP Connect"));
    } else {
        const QString where = UdpTargetHost + u':' + QString::number(udpRemotePort);
        // A port outside 0-65535 gives BadPort; otherwise the socket's own error text is the
        // reason.
        m_failure = IsPortNumber(udpRemotePort)
                        ? LinkFailure{LinkFailure::Cause::NetworkError, where, {}, m_udp->errorString()}
                        : LinkFailure{LinkFailure::Cause::BadPort, QString::number(udpRemotePort), {}, {}};
        m_udp->abort();
        ShowLinkState(0, QStringLiteral("UDP Disconnect"));
    }
    ShowPortInfo(4);
    m_view.setAppTitle(linkTitle(QStringLiteral("UDP"), UdpTargetHost, udpRemotePort));
}

void LinkControl::fncUDP_Close()
{
    commonSteps(4);
    m_udp->abort();
    if (!UdpTargetHost.isEmpty())
        udpRemoteHost = UdpTargetHost;
    emit heldByteReset();
    ShowLinkState(0, QStringLiteral("UDP Disconnect"));
    ShowPortInfo(4);
    m_view.setAppTitle(linkTitle(QStringLiteral("UDP"), UdpTargetHost, udpRemotePort));
}

void LinkControl::fncTCPS_Open()
{
    commonSteps(5);
    // TransferAbort is cleared on open and set on close.
    m_state.TransferAbort = false;
    ShowLinkState(-1, QStringLiteral("TCP Server Open"));
    m_bar->close();
    m_bmp->close();
    showServerCaptions();
    // Listening is refused for the same non-zero port on both servers, or for either port outside
    // 0-65535. BadPort names the invalid port, the barcode one first. Two ports of 0 pass this
    // check.
    if ((barcodePort == imagePort && barcodePort != 0) || !IsPortNumber(barcodePort) || !IsPortNumber(imagePort)) {
        if (!IsPortNumber(barcodePort) || !IsPortNumber(imagePort))
            m_failure = {LinkFailure::Cause::BadPort,
                         QString::number(IsPortNumber(barcodePort) ? imagePort : barcodePort),
                         {},
                         {}};
        else
            m_failure = {LinkFailure::Cause::SamePorts, QString::number(barcodePort), {}, {}};
        ShowLinkState(0, QStringLiteral("TCP Server Closed"));
    } else if (startServers()) {
        showServerCaptions();
        ShowLinkState(1, QStringLiteral("TCP Server Opened"));
    } else {
        // startServers may already have set BadAddress. Otherwise the first server not listening
        // names the failure, and the barcode server is checked first because it is started first.
        if (m_failure.isNone()) {
            const bool barFailed = !m_bar->isListening();
            const QString port = QString::number(barFailed ? barcodePort : imagePort);
            const QString where = serverAddress.isEmpty() ? QStringLiteral("port ") + port
                                                          : NormaliseDottedAddress(serverAddress) + u':' + port;
            m_failure = {LinkFailure::Cause::ListenFailed, where, {}, (barFailed ? m_bar : m_bmp)->errorString()};
        }
        // Both servers are closed, so one that did start is not left listening alone.
        m_bar->close();
        m_bmp->close();
        ShowLinkState(0, QStringLiteral("TCP Server Closed"));
    }
    ShowPortInfo(5);
    m_view.setAppTitle(executableTitle());
}

void LinkControl::fncTCPS_Close()
{
    commonSteps(5);
    m_state.TransferAbort = true;
    ShowLinkState(0, QStringLiteral("TCP Server Closed"));
    m_bar->close();
    m_bmp->close();
    showServerCaptions();
    ShowPortInfo(5);
    m_view.setAppTitle(executableTitle());
}

bool LinkControl::startServers()
{
    // Limits and idle times apply to the connections accepted from now on.
    m_bar->setLimits(barcodeMaxConnections, barcodeTimeoutOn ? barcodeTimeoutMs : 0);
    m_bmp->setLimits(imageMaxConnections, imageTimeoutOn ? imageTimeoutMs : 0);
    // Every address unless the settings keep the servers to one interface.
    QHostAddress address = QHostAddress::Any;
    if (!serverAddress.trimmed().isEmpty()) {
        // An address that does not parse fails the start before either server listens.
        address = QHostAddress(NormaliseDottedAddress(serverAddress));
        if (address.isNull()) {
            m_failure = {LinkFailure::Cause::BadAddress, serverAddress.trimmed(), {}, {}};
            return false;
        }
    }
    // The image server is not started when the barcode server fails to listen.
    return m_bar->listen(address, static_cast<quint16>(barcodePort)) &&
           m_bmp->listen(address, static_cast<quint16>(imagePort));
}

void LinkControl::abortTcpQuietly()
{
    // Our own close must not come back to us as the reader's close or error event.
    m_closingTcp = true;
    m_tcp->abort();
    m_closingTcp = false;
}

void LinkControl::showServerCaptions()
{
    m_view.setServerCaptions(QStringLiteral("Barcode (") + QString::number(barcodePort) + u')',
                             QStringLiteral("Image (") + QString::number(imagePort) + u')');
}

void LinkControl::onSocketError(bool isTcp)
{
    QAbstractSocket* s = isTcp ? static_cast<QAbstractSocket*>(m_tcp) : m_udp;
    const int kind = isTcp ? 3 : 4;
    // A reader closing its end is the close event, not an error; that handler takes it.
    if (s->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    // An error is ignored during our own TCP abort, when this socket's kind is not the current
    // link kind, or when the link is down; the abort check applies to UDP errors too.
    if (m_closingTcp || m_state.settings.InterfaceKind != kind || !m_state.IsLinkUp())
        return;
    if (isTcp)
        m_state.TransferAbort = true;
    // In develop mode the warning shows the error text followed by its numeric code.
    if (m_state.settings.DevelopMode != 0)
        m_view.showWarning(s->errorString() + u',' + QString::number(static_cast<int>(s->error())));
    const QString where = isTcp ? tcpRemoteHost + u':' + QString::number(tcpRemotePort)
                                : UdpTargetHost + u':' + QString::number(udpRemotePort);
    const LinkFailure failure{LinkFailure::Cause::NetworkError, where, {}, s->errorString()};
    if (isTcp) {
        // The connect wait judges its own errors once it ends.
        if (m_opening)
            return;
        fncTCPC_Close();
    } else {
        fncUDP_Close();
    }
    // Set after the close, because the close clears m_failure in commonSteps.
    showFailureAfterClose(kind, failure);
}

LinkFailure LinkControl::serialFailure(const SerialPort& port, int number, const QString& error) const
{
    const QString com = QStringLiteral("COM") + QString::number(number);
    const QString device = port.devicePath();
    SerialFrame frame;
    // The causes are tried in order: unparsable frame settings, then no device path for the
    // number, then the system refusing the open.
    if (!SerialFrame::parse(m_state.settings.SerialSettings, frame))
        return {LinkFailure::Cause::BadSettings, com, device, m_state.settings.SerialSettings};
    if (device.isEmpty())
        return {LinkFailure::Cause::NoDevice, com, {}, {}};
    // The port names its device in front of the system's words; the panel puts it elsewhere.
    QString system = error;
    // "/dev/ttyUSB0: Permission denied" for the device /dev/ttyUSB0 leaves "Permission denied".
    if (system.startsWith(device + QStringLiteral(": ")))
        system = system.mid(device.size() + 2);
    return {LinkFailure::Cause::OpenRefused, com, device, system};
}

LinkFailure LinkControl::tcpFailure() const
{
    const QString where = tcpRemoteHost + u':' + QString::number(tcpRemotePort);
    // A bad port is reported before any socket error, since no connect was made for it.
    if (!IsPortNumber(tcpRemotePort))
        return {LinkFailure::Cause::BadPort, QString::number(tcpRemotePort), {}, {}};
    switch (m_tcpError) {
    case QAbstractSocket::ConnectionRefusedError: return {LinkFailure::Cause::Refused, where, {}, {}};
    case QAbstractSocket::HostNotFoundError: return {LinkFailure::Cause::HostNotFound, where, {}, {}};
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::UnknownSocketError: return {LinkFailure::Cause::TimedOut, where, {}, {}};
    default: return {LinkFailure::Cause::NetworkError, where, {}, m_tcpErrorText};
    }
}

void LinkControl::showFailureAfterClose(int kind, LinkFailure failure)
{
    m_failure = std::move(failure);
    // ShowPortInfo resets the title to the program's name, so the network kinds put their link
    // title back afterwards.
    ShowPortInfo(kind);
    if (kind == 3)
        m_view.setAppTitle(linkTitle(QStringLiteral("TCP"), tcpRemoteHost, tcpRemotePort));
    else if (kind == 4)
        m_view.setAppTitle(linkTitle(QStringLiteral("UDP"), UdpTargetHost, udpRemotePort));
}

PortInfo LinkControl::portInfoFor(int kind) const
{
    PortInfo info;
    const bool up = m_state.IsLinkUp();
    if (kind == 3 || kind == 4 || kind == 5) {
        if (kind == 3) {
            info.portName = QStringLiteral("TCP Client");
            info.address = tcpRemoteHost + u':' + QString::number(tcpRemotePort);
        } else if (kind == 4) {
            info.portName = QStringLiteral("UDP Client");
            info.address = udpRemoteHost + u':' + QString::number(udpRemotePort);
        } else {
            info.portName = QStringLiteral("TCP Server");
            // Servers kept to one address are reached there; otherwise on the first outward one.
            const QHostAddress bound = m_bmp->serverAddress();
            // Only a server bound to one address shows that address; any wildcard address shows
            // the first outward IPv4 address. The image server's port is the one shown.
            const bool oneAddress = m_bmp->isListening() && bound != QHostAddress::Any &&
                                    bound != QHostAddress::AnyIPv4 && bound != QHostAddress::AnyIPv6;
            info.address = (oneAddress ? bound.toString() : LocalIPv4()) + u':' + QString::number(m_bmp->serverPort());
        }
        info.state = up ? QStringLiteral("Connect") : QStringLiteral("Disconnect");
        // The reason appears only while the link is down; it is whatever m_failure holds, possibly
        // no cause.
        if (!up)
            info.reason = LinkFailureText(m_failure);
        return info;
    }
    // Kind 1 shows the USB port; any other serial kind shows the RS232C port.
    const SerialPort& port = kind == 1 ? *m_usb : *m_rs232c;
    info.serialFramesVisible = true;
    info.portName = QStringLiteral("COM") + QString::number(port.portNumber());
    // The state comes from the port itself, not from the link state, and the lamps are filled in
    // only while the port is open.
    info.state = port.isOpen() ? QStringLiteral("Connect") : QStringLiteral("Disconnect");
    info.device = port.devicePath();
    if (!up)
        info.reason = LinkFailureText(m_failure);
    if (port.isOpen()) {
        info.cts = port.cts();
        info.dsr = port.dsr();
        info.rts = port.rts();
        info.dtr = port.dtr();
    }
    SplitSettingsForPanel(port.settings(), info);
    // Driver details come from the port's number through the ports-folder mapping, so they
    // describe the device that number names now.
    const DriverInfo d = ComPorts::driverInfo(port.portNumber());
    info.driverDate = d.date;
    info.driverDescriptor = d.descriptor;
    info.driverVersion = d.version;
    info.hardwareId = d.hardwareId;
    info.provider = d.provider;
    return info;
}

void LinkControl::ShowPortInfo(int kind)
{
    // The title is reset first, so callers that show a link title set it after this call.
    m_view.setAppTitle(executableTitle());
    const PortInfo info = portInfoFor(kind);
    if (kind == 0 || kind == 1) {
        const SerialPort& port = kind == 1 ? *m_usb : *m_rs232c;
        const int hs = port.handshaking();
        // With handshaking mode 2 or 3 and CTS low on an open port, the CtsLow picture overrides
        // the link pictures.
        if (port.isOpen() && !port.cts() && (hs == 2 || hs == 3))
            m_view.setLinkPictures(LinkPicture::CtsLow);
    }
    m_view.showPortInfo(info);
}

void LinkControl::clickLamp(int lamp)
{
    SerialPort* port = currentSerial();
    if (!port || !port->isOpen())
        return;
    // Lamp 1 toggles DTR and lamp 3 toggles RTS; other lamps, or no open current port, change
    // nothing and leave the panel as it is.
    if (lamp == 1)
        port->setDtr(!port->dtr());
    else if (lamp == 3)
        port->setRts(!port->rts());
    else
        return;
    m_view.showPortInfo(portInfoFor(m_state.settings.InterfaceKind));
}

void LinkControl::reopenSerialAfterResume()
{
    // Only open ports are reopened, with their RTS and DTR restored afterwards.
    for (SerialPort* p : {m_rs232c.get(), m_usb.get()}) {
        if (!p->isOpen())
            continue;
        const bool rts = p->rts(), dtr = p->dtr();
        p->close();
        if (p->open(nullptr)) {
            p->setRts(rts);
            p->setDtr(dtr);
        } else if (p == currentSerial() && m_state.IsLinkUp()) {
            // A port that will not open again takes the link down, as a failed open does.
            if (p == m_usb.get())
                fncUSB_Close();
            else
                fncRS232_Close();
        }
    }
}

void LinkControl::selectKind(int kind)
{
    // The up link is closed with the old kind's routine, since fncComm_Close picks it from the
    // kind still in the settings.
    if (m_state.IsLinkUp())
        fncComm_Close();
    const int before = m_state.settings.InterfaceKind;
    m_state.settings.InterfaceKind = kind;
    // Switching into USB from another kind starts automatic (port 0); RS232C never keeps 0, which
    // openSerial would fail to open.
    if (kind == 1 && before != 1)
        m_state.settings.ComPortNumber = 0;
    if (kind == 0 && m_state.settings.ComPortNumber == 0)
        m_state.settings.ComPortNumber = 1;
}
