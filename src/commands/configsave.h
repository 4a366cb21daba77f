#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

struct ProgramSettings;
struct ReplyCaptureState;
class MenuRegistry;

// What saving the reader's configuration needs of the window around it.
class ConfigSaveHost {
public:
    virtual ~ConfigSaveHost() = default;
    // The "Save Imager Config" dialog with its overwrite question; empty when cancelled.
    virtual QString askSaveTarget() = 0;
    virtual void sendFramed(const QString& command) = 0;
    // Bytes waiting at the link's end that the receive path has not taken yet.
    virtual qint64 pendingReceive() const = 0;
    virtual bool macroRunning() const = 0;
    // Progress on the macro bar and the menu lock, while no macro owns the bar.
    virtual void showProgress(const QString& target) = 0;
    virtual void hideProgress() = 0;
    virtual void lockEntry(bool locked) = 0;
    // Why a save did not happen, in the status line.
    virtual void report(const QString& text) = 0;
};

// Saves the reader's configuration as a command file: asks the status queries, waits until
// the replies stop, has the converter turn them into commands and puts its result in place.
// The target is replaced only from a complete result; every failure is reported.
class ConfigSave : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Saved,
        Cancelled,    // the dialog was cancelled
        NotStarted,   // TCP server link, or a save already runs
        NoReply,      // nothing came back
        ReplyTooLong, // the reader did not stop sending
        NoConverter,
        ConverterFailed, // would not start, timed out or ended with an exit code other than 0
        NotWritable,     // the dump or the target could not be written
    };

    // Limits: the reader answers within seconds; a reader left reading continuously never
    // falls quiet, and the capture must not grow without end meanwhile.
    struct Limits {
        int firstReplyMs = 3000;
        int overallMs = 30000;
        qsizetype maxReplyChars = 1 << 20;
        int converterMs = 60000;
    };

    ConfigSave(ConfigSaveHost& host, ReplyCaptureState& capture, const ProgramSettings& settings,
               QObject* parent = nullptr);
    ~ConfigSave() override;

    // `$$SaveConfig$$` (asks for the file; Tools menu "&Save Imager Config", a configuration
    // tool) and `$$ConnectSave$$` (CONNECT.S in the program folder after a connection, when the
    // settings ask for it).
    void registerWith(MenuRegistry& menus, std::function<bool()> linkUp);

    // Saves to `target`; an empty name asks the user. `done` is called once.
    void save(const QString& target, std::function<void(Outcome)> done = {});
    bool running() const { return m_running; }
    // Stop Macro on the bar the save shows its progress on.
    void cancel() { end(Outcome::Cancelled); }

    void setLimits(const Limits& limits) { m_limits = limits; }
    // The converter program; by default the one named in the settings, in the program folder.
    void setConverterPath(const QString& path) { m_converter = path; }
    QString converterPath() const;
    // The private folder the dump and the converter's result go to (created mode 0700).
    static QString workFolder();

    static const QStringList& StatusQueries();
    // The replies as the converter reads them: NUL and LF removed, CR followed by LF.
    static QString DumpText(const QString& replies);
    static QString OutcomeText(Outcome outcome);

signals:
    void finished(ConfigSave::Outcome outcome);

private:
    void sampleQuiet();
    void convert();
    void converterEnded(int exitCode, QProcess::ExitStatus status);
    void end(Outcome outcome, const QString& detail = {});

    ConfigSaveHost& m_host;
    ReplyCaptureState& m_capture;
    const ProgramSettings& m_settings;
    Limits m_limits;
    QString m_converter;

    bool m_running = false;
    bool m_ownsBar = false;
    bool m_entryLocked = false;
    QString m_target;
    std::function<void(Outcome)> m_done;
    QTimer m_quiet;
    QElapsedTimer m_since;
    qsizetype m_lastSize = 0;
    int m_zeros = 0;
    QPointer<QProcess> m_process;
    QTimer m_converterLimit;
    QString m_resultPath;
};
