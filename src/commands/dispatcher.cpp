#include "commands/dispatcher.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "commands/commandbuttons.h"

#include <QStringList>

namespace {

const QString kOk = QStringLiteral("OK");

// Leading decimal digits as a number, 0 when there are none (the way the reader lists print
// octets, "010" included).
int leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int n = 0;
    for (const QChar c : t) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
        if (n > 99999)
            break;
    }
    return n;
}

} // namespace

CommandDispatcher::CommandDispatcher(AppState& state, DispatchHost& host, CommandToolbarModel* buttons)
    : m_state(state), m_host(host), m_buttons(buttons)
{
}

bool CommandDispatcher::isSpeedKey(const QString& key)
{
    return CommandToolbarModel::speedKeys().contains(key);
}

QString CommandDispatcher::StartTimeText(const QTime& time)
{
    return QString::fromUtf8("計測開始時間") + time.toString(QStringLiteral("HH:mm:ss"));
}

QString CommandDispatcher::WithSpeed(const QString& serialSettings, const QString& speedKey)
{
    const QString speed = speedKey.left(speedKey.size() - 3);
    const int comma = int(serialSettings.indexOf(u','));
    // A settings text without any comma is all speed; it is replaced whole.
    return speed + (comma >= 0 ? serialSettings.mid(comma) : QString());
}

void CommandDispatcher::ClickCommandMenu(const QString& key)
{
    if (key.isEmpty())
        return;
    // Buttons first, so a toggle already shows its next command while this one runs.
    if (m_buttons)
        m_buttons->applyKey(key);

    if (key == QLatin1String("View Select")) {
        if (++m_viewCounter > 1)
            m_viewCounter = 0;
        m_host.showViewSelect(m_viewCounter);
    } else if (key == QLatin1String("$$LogSave$$")) {
        m_host.logToggle();
    } else if (key == QLatin1String("$$LogClear$$")) {
        m_host.logClear();
    } else if (key == QLatin1String("$$ExecMacro$$")) {
        m_host.execMacro();
    } else if (key == QLatin1String("$$SaveConfig$$")) {
        m_host.subSaveCommands(QString());
    } else if (key == QLatin1String("$$LoadConfig$$")) {
        m_host.fncSendTextFile(QString(), 3);
        m_host.SetBusyIndicator(-11);
    } else if (key == QLatin1String("$$SetupImager$$")) {
        m_host.subSetupImager();
    } else if (key == QLatin1String("$$Histgram$$")) {
        m_host.subHistgram();
    } else if (key == QLatin1String("###Send Text###") || key == QLatin1String("$$Send File$$")) {
        m_host.fncSendTextFile(QString(), 2);
        m_host.SetBusyIndicator(-11);
    } else if (key == QLatin1String("###Send Binary###")) {
        m_host.fncSendBinary(QString(), 2);
        m_host.SetBusyIndicator(-11);
    } else if (key == QLatin1String("$$ComSettings$$")) {
        m_host.fncShowProperties();
    } else if (key == QLatin1String("$$Close$$")) {
        if (m_host.confirmTerminate(m_host.programName() + QStringLiteral(" is terminate?")))
            m_host.closeMainWindow();
    } else if (key == QLatin1String("$$Version$$")) {
        showVersion();
    } else if (isSpeedKey(key)) {
        changeSpeed(key);
    } else if (key == QLatin1String("SetupTest")) {
        startSetup();
        fncSetup2();
    } else if (key == QLatin1String("SetupMode")) {
        startSetup();
        fncSetup();
    } else if (key == QLatin1String("Setup ZQIM7720")) {
        startSetup();
        fncSetup_ZQIM7720();
    } else if (key == QLatin1String("Setup ZQIM70")) {
        startSetup();
        fncSetup_ZQIM70();
    } else if (key == QLatin1String("SetupCancel")) {
        fncSetupCancel();
    } else if (key == QLatin1String("Setup_GetRet")) {
        m_host.fncSetup_GetRet();
    } else if (key == QLatin1String("Setup_SetIni") || key == QLatin1String("Setup_GetIni")) {
        EventPump::pump();
    } else if (m_state.settings.InterfaceKind != 5) {
        // The TCP servers only receive; a reader command has nowhere to go there.
        if (m_state.ReplyCapture == 1)
            m_host.SendFramed(key);
        else
            m_host.SendCommand(key);
    }
}

void CommandDispatcher::showVersion()
{
    const int family = m_state.settings.ModelFamily;
    // A top-most main window would hide the modal box behind it.
    if (m_host.alwaysOnTop())
        m_host.setTopMost(false);
    m_host.showAboutBox();
    if (m_host.alwaysOnTop())
        m_host.setTopMost(true);
    if (m_state.settings.ModelFamily != family)
        m_host.Activate();
}

void CommandDispatcher::changeSpeed(const QString& speedKey)
{
    int attempts = m_state.LinkState == kOk ? 4 : 2;
    m_host.fncComm_Close();
    m_state.settings.SerialSettings = WithSpeed(m_state.settings.SerialSettings, speedKey);
    // A reader that has just switched its own speed may need a moment before the port opens.
    do {
        --attempts;
        EventPump::sleepMs(100);
        m_host.fncComm_Open();
    } while (attempts > 0 && m_state.LinkState != kOk);
}

void CommandDispatcher::startSetup()
{
    m_host.setStartTime(StartTimeText(QTime::currentTime()));
}

void CommandDispatcher::fncSetup() { m_host.SendFramed(QStringLiteral("TEST=SETUP")); }
void CommandDispatcher::fncSetup_ZQIM7720() { m_host.SendFramed(QStringLiteral("TEST=SETUP")); }
void CommandDispatcher::fncSetup2() { m_host.SendFramed(QStringLiteral("TEST=SETUP2")); }
void CommandDispatcher::fncSetup_ZQIM70() { m_host.SendFramed(QStringLiteral("TEST=SETUP_ZQIM70")); }
void CommandDispatcher::fncSetupCancel() { m_host.SendFramed(QStringLiteral("TEST=STOP")); }

NetworkReaderPick PickNetworkReader(const QString& ipAddress, const QString& port, const QString& macAddress,
                                    const QString& macEntry)
{
    NetworkReaderPick pick;
    pick.tcpAddress = ipAddress;
    pick.tcpPort = port;
    if (macEntry.size() != 8) {
        const int dot = int(ipAddress.lastIndexOf(u'.'));
        const int octet = leadingNumber(dot >= 0 ? ipAddress.mid(dot + 1) : ipAddress);
        bool ok = false;
        int macLow = macAddress.trimmed().right(2).toInt(&ok, 16);
        if (!ok)
            macLow = 0;
        pick.statusChanged = true;
        // Readers leave the factory with the last octet of their address equal to the last
        // byte of their MAC address.
        pick.status = octet == macLow ? QString::fromUtf8("出荷時アドレスと通信します")
                                      : QString::fromUtf8("出荷時アドレスと違います");
    }
    return pick;
}

QString NetworkReaderListKey(int keyCode, int shiftMask, bool* pick)
{
    constexpr int kEnter = 13, kUp = 38, kDown = 40;
    if (pick)
        *pick = keyCode == kEnter;
    if (keyCode == kEnter || keyCode == kUp || keyCode == kDown)
        return {};
    return QStringLiteral("KeyCode:%1\rShift:%2").arg(keyCode).arg(shiftMask);
}
