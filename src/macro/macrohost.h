#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// How a long host operation (a file send, a capture, a configuration save, a frame change)
// ended. The interpreter goes on with the next line in every case; `text` says why it failed.
struct MacroOutcome {
    enum Kind { Done, Failed, Cancelled, NotAvailable };
    Kind kind = Done;
    QString text;

    static MacroOutcome done() { return {}; }
    static MacroOutcome failed(const QString& why) { return {Failed, why}; }
    static MacroOutcome notAvailable(const QString& what) { return {NotAvailable, what}; }
};

// Everything the macro interpreter asks of the program around it. The interpreter never waits
// itself: an operation that takes time gets a completion to call (now or later), and the host
// wakes the interpreter with `onTimer()` after the time asked with `armTimer`.
class MacroHost {
public:
    using Completion = std::function<void(const MacroOutcome&)>;

    virtual ~MacroHost() = default;

    // --- the link and the views
    // Shows `text` unchanged in both receive views, then writes it raw to the link.
    virtual void writeEchoed(const QString& text) = 0;
    // A command key through the dispatcher, as a menu would pass it (SPEED); `done` follows when
    // the key's work is over (a speed key: once the link is open again, or could not be).
    virtual void dispatch(const QString& key, Completion done) = 0;
    // A command key through the dispatcher with replies collected silently rather than shown
    // and a plain command framed without echo (NSEND). `done` comes once whatever the key
    // started (a configuration save, a file send) has ended, or at once when it started nothing.
    virtual void dispatchQuietly(const QString& key, Completion done) = 0;
    // Text shown in both receive views as if received (MESSAGE).
    virtual void showText(const QString& text) = 0;
    virtual void clearTransmitBox() = 0;

    // --- files, pictures and the reader's configuration
    // Opens `path` as the log file without asking. False when it could not be opened.
    virtual bool openLog(const QString& path) = 0;
    virtual void sendTextFile(const QString& path, Completion done) = 0;
    virtual void sendBinaryFile(const QString& path, Completion done) = 0;
    // One picture in Single mode into the selected viewer.
    virtual void captureImage(Completion done) = 0;
    // The picture of viewer 1 to `path`, byte for byte.
    enum class SaveImageResult { Saved, NoPicture, Failed, NotAvailable };
    virtual SaveImageResult saveImage(const QString& path) = 0;
    virtual void saveConfiguration(const QString& path, Completion done) = 0;

    // --- the link's frame
    virtual QString serialSettings() const = 0;
    // Closes the link of the current kind, takes `settings` as the serial settings and reopens,
    // retrying a few times (more when the link was up before).
    virtual void reopenWithSettings(const QString& settings, Completion done) = 0;

    // --- the user
    // A Yes/No warning box; `answer(true)` for Yes. May answer before returning.
    virtual void askYesNo(const QString& question, std::function<void(bool yes)> answer) = 0;
    // A problem that is no question, shown without stopping the run (a missing file ...).
    virtual void notify(const QString& text) = 0;

    // --- time
    virtual qint64 tickMs() const = 0;
    virtual QDateTime now() const = 0;
    // Calls `onTimer()` of the interpreter once, `ms` from now; a new call replaces the last.
    virtual void armTimer(int ms) = 0;
    virtual void disarmTimer() = 0;

    // --- the macro bar
    virtual void runStarted(const QString& name) = 0;
    virtual void progress(int value, int maximum) = 0;
    virtual void runEnded() = 0;
};
