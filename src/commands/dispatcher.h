#pragma once

#include <QHash>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>

struct AppState;
class CommandToolbarModel;
class LinkReopen;

// What the dispatcher asks of the main window: only what belongs to the window itself. Features
// do not appear here; they register their keys with the dispatcher.
class DispatchHost {
public:
    virtual ~DispatchHost() = default;

    // "View Select": hide `picTerm` and `picSetup`, then show and raise the panel of the
    // counter (0 terminal, 1 setup).
    virtual void showViewSelect(int counter) = 0;

    // "$$ComSettings$$": the communication properties dialog.
    virtual void fncShowProperties() = 0;

    // "$$Close$$": the program's file name, a Yes/No warning box with `question` (true: Yes),
    // and the normal closing of the main window.
    virtual QString programName() const = 0;
    virtual bool confirmTerminate(const QString& question) = 0;
    virtual void closeMainWindow() = 0;

    // "$$Version$$": the modal About box, the "&Always on Top" check, the top-most state of the
    // windows and the activation the About box may call for.
    virtual void showAboutBox() = 0;
    virtual bool alwaysOnTop() const = 0;
    virtual void setTopMost(bool on) = 0;
    virtual void Activate() = 0;

    // The link of the current kind.
    virtual void fncComm_Open() = 0;
    virtual void fncComm_Close() = 0;

    // Setup test: the start-time label `lblStartTime`.
    virtual void setStartTime(const QString& text) = 0;

    // Framed send without echo, and echo (text + CR in both receive views) then framed send.
    virtual void SendFramed(const QString& text) = 0;
    virtual void SendCommand(const QString& text) = 0;

    // An internal key that no feature has registered yet: tell the user, do nothing else.
    virtual void reportNotAvailable(const QString& key) = 0;
};

// The one entry point through which menus, toolbars, keys and other windows ask for something
// by a text key. A key is, in this order: a key a feature registered, one of the window's own
// keys (view, close, version, properties, speeds, setup test), an internal key nobody has
// registered yet (reported, never sent), or a reader command.
class CommandDispatcher {
public:
    using Handler = std::function<void()>;
    using Ended = std::function<void()>;

    // `buttons` may be null (no toolbars to keep in step).
    CommandDispatcher(AppState& state, DispatchHost& host, CommandToolbarModel* buttons = nullptr);
    ~CommandDispatcher();

    void ClickCommandMenu(const QString& key);
    // The same, and `ended` follows once the key's work is over: at once for most keys, after
    // the link is open again for a speed key (a macro's SPEED goes on only then).
    void ClickCommandMenu(const QString& key, Ended ended);

    // A feature takes over `key` ("$$ExecMacro$$", "###Send Text###" ...). Registering a key
    // twice replaces the handler.
    void registerKey(const QString& key, Handler handler);
    bool isRegistered(const QString& key) const { return m_handlers.contains(key); }
    // Keys of the program rather than of the reader: "$$...$$", "###...###" and the setup
    // result fetch.
    static bool isInternalKey(const QString& key);

    // The view counter of `View Select`: 0 terminal panel, 1 setup panel.
    int viewCounter() const { return m_viewCounter; }

    // Setup test commands; sent without echo whatever ReplyCapture says.
    void fncSetup();
    void fncSetup_ZQIM7720();
    void fncSetup2();
    void fncSetup_ZQIM70();
    void fncSetupCancel();

    // Closes the link, puts the speed of `speedKey` ("115200bps") into SerialSettings and
    // reopens on a timer: up to four opens from a link that was up, two from one that was down,
    // 100 ms before each. `ended` follows when the link is up or the tries are used up.
    void changeSpeed(const QString& speedKey, Ended ended = {});
    // A line change (a speed key, or a frame change through linkReopen()) is reopening the link.
    bool speedChanging() const;
    // The window's one reopen of the main link; a macro's frame change goes through it too, so
    // two line changes never run side by side.
    LinkReopen& linkReopen() { return *m_reopen; }

    static bool isSpeedKey(const QString& key);
    static QString StartTimeText(const QTime& time);
    // SerialSettings with its speed field replaced; frame fields untouched.
    static QString WithSpeed(const QString& serialSettings, const QString& speedKey);

private:
    bool runOwnKey(const QString& key, Ended& ended);
    void startSetup();
    void showVersion();

    AppState& m_state;
    DispatchHost& m_host;
    CommandToolbarModel* m_buttons;
    QHash<QString, Handler> m_handlers;
    int m_viewCounter = 0;
    class ReopenAdapter;
    std::unique_ptr<ReopenAdapter> m_reopenTarget;
    std::unique_ptr<LinkReopen> m_reopen;
};
