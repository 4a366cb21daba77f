/*
 * Checks the MAC entry box and compares the IP box with it, and runs the provisioning panel's
 * steps as timed action lists. Each step builds a list of pause-then-action pairs and hands it to
 * start, which arms a single-shot timer with the first pause. Each timeout runs one action and
 * rearms the timer with the next pause; when the list is empty, finished is emitted with the step
 * and whatever outcome the actions set. Actions share the reply capture with the receive path:
 * setting ReplyCapture makes replies collect in CapturedReplies, which a later action reads to
 * decide Success or Failure.
 */
#include "commands/provisioning.h"

#include "app/appstate.h"

namespace provisioning {

namespace {

// The index must be below the box size; CheckMac calls it only after the length check.
bool Dash(const QString& box, int i) { return box.at(i) == u'-'; }

// A failed verdict that also tells which characters to select in the box.
MacCheck Fail(const char* message, int start, int length)
{
    MacCheck c;
    c.message = QString::fromUtf8(message);
    c.selStart = start;
    c.selLength = length;
    return c;
}

} // namespace

MacCheck CheckMac(const QString& box)
{
    // An empty box is neither valid nor flagged; every field keeps its default.
    if (box.isEmpty())
        return {};
    // Eight characters is the "XX-XX-XX" form. Any other length sets wrongLength and selects
    // nothing.
    if (box.size() != 8) {
        MacCheck c;
        c.message = QString::fromUtf8("マックアドレスの長さが違います");
        c.wrongLength = true;
        return c;
    }
    const QString first = box.left(2);
    if (first != QLatin1String("00") && first != QLatin1String("01") && first != QLatin1String("02"))
        return Fail("先頭２バイトは\"00\", \"01\", \"02\"にして下さい", 0, 2);
    if (!Dash(box, 2))
        return Fail("\"-\"以外の区切り文字指定されています", 2, 1);
    if (Dash(box, 3) || Dash(box, 4))
        return Fail("真中の２バイトのフォーマットが違います", 3, 2);
    if (!Dash(box, 5))
        return Fail("\"-\"以外の区切り文字指定されています", 5, 1);
    if (Dash(box, 6) || Dash(box, 7))
        return Fail("最後の２バイトのフォーマットが違います", 6, 2);
    bool ok = false;
    // A last byte that is not hex counts as 0 and so fails the lower bound below: "0G" gives 0.
    int last = box.mid(6, 2).toInt(&ok, 16);
    if (!ok)
        last = 0;
    // The allowed range is 0x0A to 0xF9 (10 to 249). "09" fails, "0A" passes, and "FA" (250) fails
    // the next test.
    if (last < 10)
        return Fail("最後の２バイトは\"0A\"以上にして下さい", 6, 2);
    if (last > 249)
        return Fail("最後の２バイトは\"F9\"以下にして下さい", 6, 2);
    MacCheck c;
    c.valid = true;
    // The first byte picks which device family the message names.
    if (first == QLatin1String("00"))
        c.message = QString::fromUtf8("ZQIM-7721NET向けのマックアドレスです");
    else if (first == QLatin1String("01"))
        c.message = QString::fromUtf8("ZQN-7761向けのマックアドレスです");
    else
        c.message = QString::fromUtf8("ZQIM-774x, 77LAN向けのマックアドレスです");
    return c;
}

// Joins the text without any check; macAddress calls it only with an eight-character box.
QString MacCommand(const QString& box, const QString& suffix) { return QString::fromLatin1(kMacPrefix) + box + suffix; }

QString FactoryAddressLine(const QString& ipBox, const QString& macBox)
{
    if (macBox.size() != 8)
        return {};
    // Takes the text after the last dot. With no dot, lastIndexOf gives -1 and the whole box is
    // read.
    const QString lastPart = ipBox.mid(ipBox.lastIndexOf(u'.') + 1).trimmed();
    int octet = 0;
    for (const QChar c : lastPart) {
        if (!c.isDigit() || octet > 99999)
            break;
        octet = octet * 10 + c.digitValue();
    }
    bool ok = false;
    // The MAC's last byte is hex: "0A" is 10, so an IP ending in .10 gives the matching line.
    int mac = macBox.right(2).toInt(&ok, 16);
    if (!ok)
        mac = 0;
    return octet == mac ? QString::fromUtf8("出荷時アドレスと通信します")
                        : QString::fromUtf8("出荷時アドレスと違います");
}

} // namespace provisioning

ProvisioningSteps::ProvisioningSteps(ProvisioningHost& host, const ProgramSettings& settings,
                                     ReplyCaptureState& capture, QObject* parent)
    : QObject(parent), m_host(host), m_settings(settings), m_capture(capture)
{
    // Single-shot, because next rearms the timer with each action's own pause.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ProvisioningSteps::next);
}

bool ProvisioningSteps::start(Step step, QList<Action> actions)
{
    // A busy step returns at once and leaves the running list and its outcome untouched.
    if (m_running)
        return false;
    m_running = true;
    m_step = step;
    // Starts as Done, so a step whose actions never set an outcome leaves the button colour as it
    // is.
    m_outcome = Outcome::Done;
    m_actions = std::move(actions);
    // Even an empty list finishes through the timer, so finished always comes from the event loop
    // and never from inside start.
    m_timer.start(m_actions.isEmpty() ? 0 : m_actions.first().pauseMs);
    return true;
}

void ProvisioningSteps::next()
{
    // The action runs before the next pause is armed, so each pause is counted from the end of the
    // previous action.
    if (!m_actions.isEmpty()) {
        const Action action = m_actions.takeFirst();
        action.run();
    }
    if (!m_actions.isEmpty()) {
        m_timer.start(m_actions.first().pauseMs);
        return;
    }
    // Cleared before the signal, so a slot connected to finished can start another step at once.
    m_running = false;
    emit finished(m_step, m_outcome);
}

bool ProvisioningSteps::rs232c(int comPort)
{
    // Closes the link, opens the port 100 ms later, sends "?" after 500 ms, and finishes 80 ms
    // after that. The empty last action only delays the end for the reply, and the outcome stays
    // Done.
    return start(Step::Rs232c, {{0, [this] { m_host.closeLink(); }},
                                {100, [this, comPort] { m_host.openRs232c(comPort); }},
                                {500, [this] { m_host.dispatch(QStringLiteral("?")); }},
                                {80, [] {}}});
}

bool ProvisioningSteps::macAddress(const QString& macBox, bool defaults)
{
    // A box of the wrong length sends nothing, and the step finishes as Failure.
    if (macBox.size() != 8) // nothing to send
        return start(Step::MacAddress, {{0, [this] { m_outcome = Outcome::Failure; }}});
    const QString command = provisioning::MacCommand(macBox, m_settings.MacCommandSuffix);
    // Capture mode 1 collects the reply to the MAC command. 2080 ms later capture stops, the reply
    // is shown, and only a reply starting with "OK" counts as Success.
    QList<Action> a{{0,
                     [this, command] {
                         m_capture.CapturedReplies.clear();
                         m_capture.ReplyCapture = 1;
                         m_host.dispatch(command);
                     }},
                    {80 + 20 * 100, [this] {
                         m_capture.ReplyCapture = 0;
                         m_host.showReply(m_capture.CapturedReplies);
                         m_outcome = m_capture.CapturedReplies.startsWith(QLatin1String("OK")) ? Outcome::Success
                                                                                               : Outcome::Failure;
                     }}};
    if (defaults) {
        for (const char* key : {"SET=DFT", "SET=LAN", "WSETS"}) {
            const QString k = QString::fromLatin1(key);
            // a.size() is 2 only for the first of the three keys, so that one follows the verdict
            // at once and the other two wait 80 ms each. A 4080 ms wait follows before the query.
            a.append({a.size() == 2 ? 0 : 80, [this, k] { m_host.dispatch(k); }});
        }
        a.append({80 + 40 * 100, [] {}});
    }
    // The closing "?LAN" query does not touch the outcome, which stays as the MAC reply decided.
    a.append({0, [this] {
                  m_capture.CapturedReplies.clear();
                  m_host.dispatch(QStringLiteral("?LAN"));
              }});
    a.append({80, [] {}});
    return start(Step::MacAddress, a);
}

bool ProvisioningSteps::reset()
{
    // Sends "RESET" after 500 ms, then waits 2000 ms before finishing; the outcome stays Done.
    return start(Step::Reset, {{5 * 100, [this] { m_host.dispatch(QStringLiteral("RESET")); }}, {40 * 50, [] {}}});
}

bool ProvisioningSteps::udpClient()
{
    // Closes, opens UDP after 750 ms, and turns on capture mode 2 after 250 ms. It sends
    // "?netstat" 20 ms later, switches to mode 3 after 1080 ms, and sends "?who" 20 ms later. 2080
    // ms after that, any collected text at all means Success.
    return start(Step::UdpClient, {{0, [this] { m_host.closeLink(); }},
                                   {15 * 50, [this] { m_host.openUdp(); }},
                                   {5 * 50,
                                    [this] {
                                        m_capture.CapturedReplies.clear();
                                        m_capture.ReplyCapture = 2;
                                    }},
                                   {20, [this] { m_host.dispatch(QStringLiteral("?netstat")); }},
                                   {80 + 20 * 50, [this] { m_capture.ReplyCapture = 3; }},
                                   {20, [this] { m_host.dispatch(QStringLiteral("?who")); }},
                                   {80 + 20 * 100, [this] {
                                        m_capture.ReplyCapture = 0;
                                        m_outcome =
                                            m_capture.CapturedReplies.isEmpty() ? Outcome::Failure : Outcome::Success;
                                        m_capture.CapturedReplies.clear();
                                    }}});
}

bool ProvisioningSteps::tcpClient(const QString& host, int port)
{
    return start(Step::TcpClient, {{0, [this] { m_host.closeLink(); }},
                                   {100,
                                    [this, host, port] {
                                        m_host.openTcp(host, port);
                                        // Capture starts with the open, but the buffer is cleared
                                        // only just before "?", so text received while connecting
                                        // is not counted.
                                        m_capture.ReplyCapture = 1;
                                    }},
                                   {5 * 100,
                                    [this] {
                                        m_capture.CapturedReplies.clear();
                                        m_host.dispatch(QStringLiteral("?"));
                                    }},
                                   {80 + 20 * 50, [this] {
                                        // Copied, because the buffer is cleared at the end of this
                                        // action.
                                        const QString reply = m_capture.CapturedReplies;
                                        m_outcome = reply.isEmpty() ? Outcome::Failure : Outcome::Success;
                                        m_host.showReply(reply);
                                        m_capture.ReplyCapture = 0;
                                        m_capture.CapturedReplies.clear();
                                    }}});
}
