#include "link/usbreconnect.h"

#include "app/appstate.h"
#include "app/linkkind.h"
#include "link/comports.h"
#include "link/linkcontrol.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether the ports folder names COM `com` itself (a link or a file), rather than the
// built-in mapping. Without its entry, COM7 would silently become /dev/ttyS6.
bool HasPortsEntry(int com)
{
    const QFileInfo entry(QDir(ComPorts::portsFolder()).filePath(QStringLiteral("COM%1").arg(com)));
    return entry.isSymLink() || entry.isFile();
}

} // namespace

UsbReconnect::UsbReconnect(AppState& state, LinkControl& link, QObject* parent)
    : QObject(parent), m_state(state), m_link(link)
{
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &UsbReconnect::poll);
    connect(&link, &LinkControl::linkOpened, this, &UsbReconnect::onOpened);
    // LinkControl closes the link on the same signal first (it connected before us).
    connect(link.comUSB(), &SerialPort::lost, this, &UsbReconnect::onLost);
}

QString UsbReconnect::WaitingText(int com)
{
    return QStringLiteral("USB reader unplugged: waiting for COM%1 to come back").arg(com);
}

QString UsbReconnect::BackText(int com) { return QStringLiteral("USB reader back: COM%1 reopened").arg(com); }

QString UsbReconnect::OtherDeviceText(int com)
{
    return QStringLiteral("COM%1 is now another device: not reopened").arg(com);
}

QString UsbReconnect::identityOf(int com) const
{
    const DriverInfo d = ComPorts::driverInfo(com);
    return d.hardwareId + u'|' + d.descriptor + u'|' + d.provider;
}

void UsbReconnect::remember(int com)
{
    m_identity = identityOf(com);
    m_viaEntry = HasPortsEntry(com);
    m_openedPath = ComPorts::devicePath(com);
}

void UsbReconnect::onOpened()
{
    if (KindOf(m_state.settings) != LinkKind::USB)
        return;
    if (!m_reopening)
        stop(); // opened by hand: nothing to wait for
    if (m_state.settings.ComPortNumber > 0) {
        remember(m_state.settings.ComPortNumber);
        return;
    }
    // An automatic open learns its COM number only once it has finished.
    QTimer::singleShot(0, this, [this] {
        if (KindOf(m_state.settings) == LinkKind::USB && m_state.IsLinkUp() && m_state.settings.ComPortNumber > 0)
            remember(m_state.settings.ComPortNumber);
    });
}

void UsbReconnect::onLost()
{
    const int com = m_state.settings.ComPortNumber;
    if (KindOf(m_state.settings) != LinkKind::USB || !m_state.settings.UsbReconnect || com <= 0)
        return;
    m_com = com;
    m_otherShown = false;
    emit message(WaitingText(com));
    m_poll.start(kPollMs);
}

void UsbReconnect::stop()
{
    m_com = 0;
    m_poll.stop();
}

void UsbReconnect::poll()
{
    // The user took the link elsewhere, opened it again or switched the watch off.
    if (KindOf(m_state.settings) != LinkKind::USB || !m_state.settings.UsbReconnect ||
        m_state.settings.ComPortNumber != m_com || m_state.IsLinkUp()) {
        stop();
        return;
    }
    // The reader's own name for its port: the ports-folder entry (its device may differ, a
    // pseudo-terminal gets a new number), else the very device path it had.
    const QString path = ComPorts::devicePath(m_com);
    const bool named = m_viaEntry ? HasPortsEntry(m_com) : path == m_openedPath;
    if (!named || path.isEmpty() || !QFileInfo::exists(path) || m_state.anyImageTransferBusy()) {
        m_poll.start(kPollMs);
        return;
    }
    if (identityOf(m_com) != m_identity) {
        if (!m_otherShown)
            emit message(OtherDeviceText(m_com));
        m_otherShown = true;
        m_poll.start(kRetryMs);
        return;
    }
    const int com = m_com;
    m_reopening = true;
    m_link.fncUSB_Open();
    m_reopening = false;
    if (m_com != com)
        return; // the watch ended meanwhile
    if (m_state.IsLinkUp()) {
        stop();
        emit message(BackText(com));
    } else {
        m_poll.start(kRetryMs);
    }
}
