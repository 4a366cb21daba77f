#pragma once

#include <QString>
#include <QTime>

struct AppState;
class CommandToolbarModel;

// What the dispatcher asks of the main window. One method per action; the window implements it,
// tests fake it. Actions whose window is not built yet may stay empty in the window.
class DispatchHost {
public:
    virtual ~DispatchHost() = default;

    // "View Select": hide `picTerm` and `picSetup`, then show and raise the panel of the
    // counter (0 terminal, 1 setup).
    virtual void showViewSelect(int counter) = 0;

    // "$$LogSave$$": open a log chosen by the user when none is open, else close it.
    virtual void logToggle() = 0;
    // "$$LogClear$$": clear the receive views as "&Clear Text" does.
    virtual void logClear() = 0;

    // "$$ExecMacro$$": start a macro file chosen by the user.
    virtual void execMacro() = 0;
    // "$$SaveConfig$$": save the reader's configuration to a command file (empty: ask).
    virtual void subSaveCommands(const QString& fileName) = 0;
    // Text file sending (mode 2 plain text, mode 3 configuration load); empty name: ask.
    virtual void fncSendTextFile(const QString& fileName, int mode) = 0;
    // Binary file sending; empty name: ask.
    virtual void fncSendBinary(const QString& fileName, int mode) = 0;
    virtual void SetBusyIndicator(int mode) = 0;
    // Show or hide the settings editor / the histogram window.
    virtual void subSetupImager() = 0;
    virtual void subHistgram() = 0;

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

    // Setup test: the start-time label `lblStartTime` and the result fetch.
    virtual void setStartTime(const QString& text) = 0;
    virtual void fncSetup_GetRet() = 0;

    // Framed send without echo, and echo (text + CR in both receive views) then framed send.
    virtual void SendFramed(const QString& text) = 0;
    virtual void SendCommand(const QString& text) = 0;
};

// The one entry point through which menus, toolbars, keys and other windows ask the main
// window for something by a text key: internal actions, setup and speed keys, or reader commands.
class CommandDispatcher {
public:
    // `buttons` may be null (no toolbars to keep in step).
    CommandDispatcher(AppState& state, DispatchHost& host, CommandToolbarModel* buttons = nullptr);

    void ClickCommandMenu(const QString& key);

    // The view counter of `View Select`: 0 terminal panel, 1 setup panel.
    int viewCounter() const { return m_viewCounter; }

    // Setup test commands; sent without echo whatever ReplyCapture says.
    void fncSetup();
    void fncSetup_ZQIM7720();
    void fncSetup2();
    void fncSetup_ZQIM70();
    void fncSetupCancel();

    // Closes the link, puts the speed of `speedKey` ("115200bps") into SerialSettings and
    // reopens, a few times if needed.
    void changeSpeed(const QString& speedKey);

    static bool isSpeedKey(const QString& key);
    static QString StartTimeText(const QTime& time);
    // SerialSettings with its speed field replaced; frame fields untouched.
    static QString WithSpeed(const QString& serialSettings, const QString& speedKey);

private:
    void startSetup();
    void showVersion();

    AppState& m_state;
    DispatchHost& m_host;
    CommandToolbarModel* m_buttons;
    int m_viewCounter = 0;
};

// The network reader list of the provisioning panel: what a click (or Enter) on a row does.
struct NetworkReaderPick {
    QString tcpAddress;     // into the TCP client address box
    QString tcpPort;        // into the port box
    bool statusChanged = false;
    QString status;         // the panel's status line, when statusChanged
};
// `macEntry` is the text of the MAC-address entry box; a full 8-character entry means the user
// is provisioning a reader by MAC, so the factory-address hint is not given.
NetworkReaderPick PickNetworkReader(const QString& ipAddress, const QString& port, const QString& macAddress,
                                    const QString& macEntry);

// Keys in the reader list (Windows key codes and shift mask 1 Shift, 2 Ctrl, 4 Alt): Enter picks
// the row (true in `pick`), Up and Down only move; anything else gives the text of a message box.
QString NetworkReaderListKey(int keyCode, int shiftMask, bool* pick);
