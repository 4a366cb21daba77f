/*
 * Routes every text key the window receives to exactly one place: a registered feature handler,
 * one of the window's own keys, a report for an unregistered internal key, or a send to the
 * reader. The toolbar model is updated before any of these, so toggles flip first. ReplyCapture
 * decides whether a reader command goes out with or without echo. Speed keys run through a
 * LinkReopen, driven through a private adapter that maps close, open and link-up onto the host and
 * the app state. The optional `ended` callback is kept alive until the reopen finishes; every
 * other path runs it as ClickCommandMenu returns.
 */
#include "commands/dispatcher.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "commands/commandbuttons.h"
#include "link/linkreopen.h"

#include <QStringList>
#include <utility>

namespace {

// A reader that has just switched its own speed may need a moment before the port opens.
constexpr LinkReopen::Pacing kSpeedChangePacing{100, 100, 0};

} // namespace

// Gives LinkReopen only three operations: close and open go to the host, and the link-up test
// reads AppState.
class CommandDispatcher::ReopenAdapter : public ReopenTarget {
public:
    ReopenAdapter(AppState& state, DispatchHost& host) : m_state(state), m_host(host) {}
    void closeLink() override { m_host.fncComm_Close(); }
    void openLink() override { m_host.fncComm_Open(); }
    bool linkUp() const override { return m_state.IsLinkUp(); }

private:
    AppState& m_state;
    DispatchHost& m_host;
};

// m_reopenTarget is declared before m_reopen, so it is built first and the reference LinkReopen
// receives points to a live adapter. Swapping the two members would hand LinkReopen an
// unconstructed object.
CommandDispatcher::CommandDispatcher(AppState& state, DispatchHost& host, CommandToolbarModel* buttons)
    : m_state(state), m_host(host), m_buttons(buttons), m_reopenTarget(std::make_unique<ReopenAdapter>(state, host)),
      m_reopen(std::make_unique<LinkReopen>(*m_reopenTarget))
{}

// Defined here, where ReopenAdapter is a complete type, because unique_ptr needs the full type to
// delete it.
CommandDispatcher::~CommandDispatcher() = default;

// The dispatcher keeps no list of speeds; the toolbar model's list decides what a speed key is.
bool CommandDispatcher::isSpeedKey(const QString& key) { return CommandToolbarModel::speedKeys().contains(key); }

QString CommandDispatcher::StartTimeText(const QTime& time)
{
    // HH is the 24-hour clock, so 21:05:03 reads "21:05:03" after the label text.
    return QString::fromUtf8("計測開始時間") + time.toString(QStringLiteral("HH:mm:ss"));
}

QString CommandDispatcher::WithSpeed(const QString& serialSettings, const QString& speedKey)
{
    // Drops the three-letter unit: "115200bps" becomes "115200". With settings "9600,n,8,1" the
    // result is "115200,n,8,1".
    const QString speed = speedKey.left(speedKey.size() - 3);
    const int comma = int(serialSettings.indexOf(u','));
    // A settings text without any comma is all speed; it is replaced whole.
    return speed + (comma >= 0 ? serialSettings.mid(comma) : QString());
}

// QHash::insert overwrites an existing entry, so the last registration of a key wins.
void CommandDispatcher::registerKey(const QString& key, Handler handler) { m_handlers.insert(key, std::move(handler)); }

bool CommandDispatcher::isInternalKey(const QString& key)
{
    const auto wrapped = [&key](QLatin1String mark) {
        // The key must be longer than both marks together. "$$$$" alone does not count, while
        // "$$Close$$" (9 > 4) does.
        return key.size() > 2 * mark.size() && key.startsWith(mark) && key.endsWith(mark);
    };
    return wrapped(QLatin1String("$$")) || wrapped(QLatin1String("###")) || key == QLatin1String("Setup_GetRet");
}

void CommandDispatcher::ClickCommandMenu(const QString& key) { ClickCommandMenu(key, {}); }

void CommandDispatcher::ClickCommandMenu(const QString& key, Ended ended)
{
    // Every way out below that does not hand `ended` on calls it here.
    struct EndNow {
        Ended& ended;
        ~EndNow()
        {
            // This is null once changeSpeed has taken the callback, so for speed keys the reopen's
            // end runs it, not this return.
            if (ended)
                std::exchange(ended, nullptr)();
        }
    } endNow{ended};
    // An empty key skips even the toolbar update, but endNow still runs `ended`.
    if (key.isEmpty())
        return;
    // Buttons first, so a toggle already shows its next command while this one runs.
    if (m_buttons)
        m_buttons->applyKey(key);

    // Registered handlers are checked before the built-in keys, so a feature can take over a
    // window key such as "$$Close$$".
    if (const auto it = m_handlers.constFind(key); it != m_handlers.constEnd()) {
        // A copy: the handler may register or replace keys while it runs.
        const Handler handler = it.value();
        handler();
        return;
    }
    if (runOwnKey(key, ended))
        return;
    // Comes after runOwnKey, so the window's own "$$...$$" keys are handled before this report.
    if (isInternalKey(key)) {
        m_host.reportNotAvailable(key);
        return;
    }
    // The TCP servers only receive; a reader command has nowhere to go there.
    if (IsServerKind(m_state.settings))
        return;
    // ReplyCapture 1 means the reply is being collected, so the command goes out without echo into
    // the receive views.
    if (m_state.ReplyCapture == 1)
        m_host.SendFramed(key);
    else
        m_host.SendCommand(key);
}

bool CommandDispatcher::runOwnKey(const QString& key, Ended& ended)
{
    if (key == QLatin1String("View Select")) {
        // Alternates 0, 1, 0: from 1 the increment gives 2, which resets to 0.
        if (++m_viewCounter > 1)
            m_viewCounter = 0;
        m_host.showViewSelect(m_viewCounter);
    } else if (key == QLatin1String("$$ComSettings$$")) {
        m_host.fncShowProperties();
    } else if (key == QLatin1String("$$Close$$")) {
        if (m_host.confirmTerminate(m_host.programName() + QStringLiteral(" is terminate?")))
            m_host.closeMainWindow();
    } else if (key == QLatin1String("$$Version$$")) {
        showVersion();
    } else if (isSpeedKey(key)) {
        // Moves `ended` into the speed change and leaves the caller's copy null, so endNow does
        // not fire it before the link is open again.
        changeSpeed(key, std::exchange(ended, nullptr));
    } else if (key == QLatin1String("SetupTest")) {
        // Each setup key stamps the start-time label first and then sends its test command.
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
    } else if (key == QLatin1String("Setup_SetIni") || key == QLatin1String("Setup_GetIni")) {
        // The reader keeps its own copy of these; the keys only let pending events run.
        EventPump::pump();
    } else {
        // Not a window key; ClickCommandMenu goes on to the internal-key check and then to the
        // reader.
        return false;
    }
    return true;
}

void CommandDispatcher::showVersion()
{
    // Remembered so that a model-family change made while the About box was open can be noticed
    // afterwards.
    const int family = m_state.settings.ModelFamily;
    // A top-most main window would hide the modal box behind it.
    if (m_host.alwaysOnTop())
        m_host.setTopMost(false);
    m_host.showAboutBox();
    if (m_host.alwaysOnTop())
        m_host.setTopMost(true);
    // Activates the window only when the family changed during the About box.
    if (m_state.settings.ModelFamily != family)
        m_host.Activate();
}

void CommandDispatcher::changeSpeed(const QString& speedKey, Ended ended)
{
    // A link whose state reads "OK" gets four open attempts; any other state gets two.
    const int attempts = m_state.LinkState == QLatin1String("OK") ? 4 : 2;
    // The first lambda rewrites only the speed field of SerialSettings. The last one runs when the
    // reopen ends, whatever its result, and forwards to `ended` if there is one.
    m_reopen->start(
        [this, speedKey] { m_state.settings.SerialSettings = WithSpeed(m_state.settings.SerialSettings, speedKey); },
        attempts, kSpeedChangePacing,
        [ended = std::move(ended)](bool) {
            if (ended)
                ended();
        });
}

// Also true while a frame change started through linkReopen() runs, because both share one
// LinkReopen.
bool CommandDispatcher::speedChanging() const { return m_reopen->running(); }

void CommandDispatcher::startSetup() { m_host.setStartTime(StartTimeText(QTime::currentTime())); }

void CommandDispatcher::fncSetup() { m_host.SendFramed(QStringLiteral("TEST=SETUP")); }
void CommandDispatcher::fncSetup_ZQIM7720() { m_host.SendFramed(QStringLiteral("TEST=SETUP")); }
void CommandDispatcher::fncSetup2() { m_host.SendFramed(QStringLiteral("TEST=SETUP2")); }
void CommandDispatcher::fncSetup_ZQIM70() { m_host.SendFramed(QStringLiteral("TEST=SETUP_ZQIM70")); }
void CommandDispatcher::fncSetupCancel() { m_host.SendFramed(QStringLiteral("TEST=STOP")); }
