#pragma once

#include "app/codepage.h"
#include "macro/macrohost.h"
#include "macro/macrointerpreter.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

struct AppState;
class CommandDispatcher;
class DispatchHost;
class ConfigSave;
class FileSending;
class LogFile;
class MacroBar;
class PictureStore;
class QMessageBox;
class QWidget;
class RxViews;
class TransferService;
class TransmitPath;
class TransmitRow;

// The macro interpreter in the main window: runs macro files and text over the window's link,
// views, log and picture store, shows the run on the macro bar and locks what a running macro
// locks. GETBMP goes to the window's capture and the configuration commands to its
// configuration save; a capture the link kind cannot make (UDP, the servers) is reported as
// not available and the macro goes on.
class WindowMacroHost : public QObject, public MacroHost {
    Q_OBJECT
public:
    // The window's own pieces the macro needs.
    struct Parts {
        AppState& state;
        DispatchHost& window; // link open/close, "not available" reports
        CommandDispatcher& dispatcher;
        TransmitPath& tx;
        RxViews& views;
        TransmitRow& transmit;
        LogFile& log;
        PictureStore& pictures;
        TransferService& transfers;
        FileSending& files;
        ConfigSave& config;
        MacroBar& bar;
        // Locks (true) or unlocks the menus, the image bar and the command toolbar.
        std::function<void(bool locked)> lockWindow;
        // The transmit options' busy look: 2 before a run from the menu or a drop, -11 after.
        std::function<void(int mode)> setBusyIndicator;
        // GETBMP: starts a Single capture into the selected viewer and returns true, calling
        // `done` once it has ended; false (and `done` never called) when the capture cannot
        // start (a link kind without one, another transfer running).
        std::function<bool(MacroHost::Completion done)> captureSingle;
    };

    // The questions the macro puts to the user, replaceable so tests need no dialog.
    struct Prompts {
        // Open dialog for a macro file; empty when cancelled.
        std::function<QString()> chooseMacroFile;
        // A warning that needs no answer (a missing or unreadable file).
        std::function<void(const QString& text)> warn;
        // A Yes/No warning box, answered through the callback (later or at once).
        std::function<void(const QString& question, std::function<void(bool yes)> answer)> ask;
        // The same with where the run stands ("test.prm, line 12"); taken before `ask` when set.
        std::function<void(const QString& question, const QString& where, std::function<void(bool yes)> answer)> askAt;
    };
    static Prompts standardPrompts(QWidget* parent, const QString& title);

    WindowMacroHost(Parts parts, Prompts prompts, QObject* parent = nullptr);
    ~WindowMacroHost() override;

    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    MacroInterpreter& interpreter() { return m_interp; }

    // "$$ExecMacro$$", F8, Tools "&Macro": with an empty name the open dialog first. Ignored
    // while a macro runs, so a macro cannot start itself again.
    void ExecMacroFile(const QString& fileName = QString());
    // A dropped ".prm" file: the same busy look around the run, no dialog.
    void RunDroppedMacro(const QString& fileName);
    // Runs a file without touching the busy look (the multi-terminal window's way).
    bool RunMacroFile(const QString& fileName);
    // Runs generated macro text (the firmware package).
    bool RunMacroText(const QString& text, const QString& caption = QString());
    // Stop Macro: presses Cancel when a transfer shows it, and ends the run.
    void StopMacro();

    static inline const QString kDialogTitle = QStringLiteral("Exec Macro File");
    static inline const QString kDialogFilter = QStringLiteral("wild (*.*);;Hex-file (*.hex);;Mcro-file (*.prm)");
    static inline const QString kNotFound = QStringLiteral(" Cannot find file");
    static inline const QString kQuestionName = QStringLiteral("macroQuestion");

    // MacroHost
    void writeEchoed(const QString& text) override;
    void dispatch(const QString& key, Completion done) override;
    void dispatchQuietly(const QString& key, Completion done) override;
    void showText(const QString& text) override;
    void clearTransmitBox() override;
    bool openLog(const QString& path) override;
    void sendTextFile(const QString& path, Completion done) override;
    void sendBinaryFile(const QString& path, Completion done) override;
    void captureImage(Completion done) override;
    SaveImageResult saveImage(const QString& path) override;
    void saveConfiguration(const QString& path, Completion done) override;
    QString serialSettings() const override;
    void reopenWithSettings(const QString& settings, Completion done) override;
    void askYesNo(const QString& question, std::function<void(bool yes)> answer) override;
    void notify(const QString& text) override;
    qint64 tickMs() const override;
    QDateTime now() const override;
    void armTimer(int ms) override;
    void disarmTimer() override;
    void runStarted(const QString& name) override;
    void progress(int value, int maximum) override;
    void runEnded() override;

signals:
    // A run has ended, however it ended (END, the last line, Stop Macro, a "No").
    void runFinished();
    // How a run ended, in one line for the status bar ("Macro test.prm ended").
    void outcomeLine(const QString& text);

private:
    void notAvailable(const QString& what, Completion& done);
    QString programFolder() const;
    CodePage codePage() const;

    Parts m_parts;
    Prompts m_prompts;
    MacroInterpreter m_interp;
    QTimer m_timer;
    bool m_busyBracket = false;
    bool m_locked = false;
    QString m_runName;
    bool m_stopped = false;
};
