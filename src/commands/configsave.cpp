/*
 * Saves the reader's configuration as a command file in stages driven by timers and a child
 * process. save picks the target, locks entry, turns on reply capture and sends every status
 * query. The m_quiet timer then runs sampleQuiet until the captured replies stop growing. convert
 * writes the replies into a private work folder and starts the converter, and converterEnded puts
 * its result at the target. Every path finishes in end, which undoes capture, lock, progress bar
 * and process, reports failures, and emits finished and calls done once; m_running keeps a second
 * save from starting meanwhile.
 */
#include "commands/configsave.h"

#include "app/outcomeline.h"
#include "app/appstate.h"
#include "app/codepage.h"
#include "app/filehelpers.h"
#include "app/programpaths.h"
#include "commands/menuregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

ConfigSave::ConfigSave(ConfigSaveHost& host, ReplyCaptureState& capture, const ProgramSettings& settings,
                       QObject* parent)
    : QObject(parent), m_host(host), m_capture(capture), m_settings(settings)
{
    connect(&m_quiet, &QTimer::timeout, this, &ConfigSave::sampleQuiet);
    // One shot covering the whole converter run; if it fires, the save ends as ConverterFailed.
    m_converterLimit.setSingleShot(true);
    connect(&m_converterLimit, &QTimer::timeout, this,
            [this] { end(Outcome::ConverterFailed, QStringLiteral("it did not finish in time")); });
}

ConfigSave::~ConfigSave()
{
    // Ending a running save as Cancelled restores the entry lock, the capture and the progress
    // bar, and still calls done.
    if (m_running)
        end(Outcome::Cancelled);
}

const QStringList& ConfigSave::StatusQueries()
{
    // All of these are sent back to back in this order before any reply is waited for.
    static const QStringList queries = {
        QStringLiteral("?ver"),    QStringLiteral("?ddmtbl"), QStringLiteral("?"),     QStringLiteral("??"),
        QStringLiteral("???"),     QStringLiteral("?4"),      QStringLiteral("?5"),    QStringLiteral("?6"),
        QStringLiteral("?$"),      QStringLiteral("?pre"),    QStringLiteral("?LF"),   QStringLiteral("?PROC"),
        QStringLiteral("?IMG"),    QStringLiteral("?IMG2"),   QStringLiteral("?vi"),   QStringLiteral("?PRTCL"),
        QStringLiteral("?PRTCL2"), QStringLiteral("?ZQN"),    QStringLiteral("?ZQN2"), QStringLiteral("?LAN"),
    };
    return queries;
}

QString ConfigSave::DumpText(const QString& replies)
{
    QString out;
    // The extra sixteenth leaves room for the LF added after each CR.
    out.reserve(replies.size() + replies.size() / 16);
    for (const QChar c : replies) {
        // Worked example: "A\r\n\0B" becomes "A\r\nB". The CR gets a new LF, while the original LF
        // and the NUL are dropped.
        if (c == QChar(0) || c == QLatin1Char('\n'))
            continue;
        out += c;
        if (c == QLatin1Char('\r'))
            out += QLatin1Char('\n');
    }
    return out;
}

QString ConfigSave::OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Saved: return QStringLiteral("saved");
    case Outcome::Cancelled: return QStringLiteral("cancelled");
    case Outcome::NotStarted: return QStringLiteral("not possible now");
    case Outcome::NoReply: return QStringLiteral("no reply from the reader");
    case Outcome::ReplyTooLong: return QStringLiteral("the reader did not stop sending");
    case Outcome::NoConverter: return QStringLiteral("the converter is missing");
    case Outcome::ConverterFailed: return QStringLiteral("the converter failed");
    case Outcome::NotWritable: return QStringLiteral("a file could not be written");
    }
    // Reached only for a value outside the enum, which has no text.
    return {};
}

QString ConfigSave::converterPath() const
{
    // With no path set, the converter named in the settings is taken from the program folder.
    return m_converter.isEmpty() ? ProgramPaths::inProgramFolder(m_settings.ConverterName) : m_converter;
}

QString ConfigSave::workFolder()
{
    // Our own folder under the temporary one: the dump and the converter's result have fixed
    // names, which in a folder shared by every user anyone could plant or read.
    const QString folder = QDir::tempPath() + QStringLiteral("/veltrim-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat does not follow links. If nothing exists at the path yet, the folder is created with
    // mode 0700; if creating it fails, the result is empty.
    if (::lstat(path.constData(), &st) != 0 && ::mkdir(path.constData(), 0700) != 0)
        return {};
    // Checked again after mkdir: the path must be a real directory, not a link, owned by this
    // user.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // Any group or other permission bits are taken away before the folder is used.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return folder;
}

void ConfigSave::registerWith(MenuRegistry& menus, std::function<bool()> linkUp)
{
    menus.registerKey(
        QStringLiteral("$$SaveConfig$$"), [this] { save(QString()); },
        MenuItem(QStringLiteral("Tools"), QStringLiteral("&Save Imager Config"), 50).inGroup(QStringLiteral("config")));
    menus.registerKey(QStringLiteral("$$ConnectSave$$"), [this, linkUp = std::move(linkUp)] {
        // Saves only when the setting is 1 and the link is up; the fixed target means no dialog is
        // shown.
        if (m_settings.SaveConfigOnConnect == 1 && linkUp())
            save(ProgramPaths::inProgramFolder(QStringLiteral("CONNECT.S")));
    });
}

void ConfigSave::save(const QString& target, std::function<void(Outcome)> done)
{
    // A refused save calls done with NotStarted at once. It never enters end, so finished is not
    // emitted and no state is touched.
    if (m_running || KindOf(m_settings) == LinkKind::TcpServer) {
        if (done)
            done(Outcome::NotStarted);
        return;
    }
    // Set before the dialog, so end(Cancelled) below actually runs, and a second save during the
    // dialog is refused.
    m_running = true;
    m_done = std::move(done);
    m_target = target.isEmpty() ? m_host.askSaveTarget() : target;
    if (m_target.isEmpty())
        return end(Outcome::Cancelled);

    // The progress bar is shown only when no macro owns it; m_ownsBar lets end hide only what this
    // save showed.
    if (!m_host.macroRunning()) {
        m_host.showProgress(m_target);
        m_ownsBar = true;
    }
    m_host.lockEntry(true);
    m_entryLocked = true;
    // Cleared before capture starts, so replies from an earlier exchange cannot enter the dump.
    m_capture.CapturedReplies.clear();
    m_capture.ReplyCapture = 1;
    for (const QString& query : StatusQueries())
        m_host.sendFramed(query);
    m_lastSize = 0;
    m_zeros = 0;
    m_since.start();
    // Polls every 50 ms on RS232C and every 25 ms otherwise, so six quiet samples mean about 300
    // ms or 150 ms of silence.
    m_quiet.start(KindOf(m_settings) == LinkKind::RS232C ? 50 : 25);
}

void ConfigSave::sampleQuiet()
{
    const qsizetype size = m_capture.CapturedReplies.size();
    // The size limit is checked first, so a reader that keeps sending past 1 << 20 characters by
    // default ends as ReplyTooLong.
    if (size > m_limits.maxReplyChars)
        return end(Outcome::ReplyTooLong);
    // Past the overall time, a partial capture counts as too long and an empty one as no reply.
    if (m_since.elapsed() > m_limits.overallMs)
        return end(size > 0 ? Outcome::ReplyTooLong : Outcome::NoReply);
    // Bytes still waiting at the link or any growth since the last sample restart the quiet count.
    if (m_host.pendingReceive() > 0 || size != m_lastSize) {
        m_lastSize = size;
        m_zeros = 0;
        return;
    }
    // Only six unchanged samples in a row count as the end of the replies.
    if (++m_zeros < 6)
        return;
    // m_zeros keeps rising past 6 here, so each later sample checks the first-reply time again
    // until 3000 ms by default have passed.
    if (size == 0) {
        // A reader may take a moment before its first reply; quiet before it means nothing.
        if (m_since.elapsed() < m_limits.firstReplyMs)
            return;
        return end(Outcome::NoReply);
    }
    // Capture stops before converting so later traffic cannot enter the dump; m_entryLocked is
    // cleared so end does not unlock a second time.
    m_quiet.stop();
    m_capture.ReplyCapture = 0;
    m_host.lockEntry(false);
    m_entryLocked = false;
    convert();
}

void ConfigSave::convert()
{
    const QString converter = converterPath();
    if (!QFileInfo(converter).isFile())
        return end(Outcome::NoConverter, converter);
    const QString folder = workFolder();
    if (folder.isEmpty())
        return end(Outcome::NotWritable, QDir::tempPath());
    // The dump is named after this executable's base name, or "Veltrim" when that is empty.
    QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (exe.isEmpty())
        exe = QStringLiteral("Veltrim");
    const QString dumpPath = folder + QLatin1Char('/') + exe + QStringLiteral(".DEF");
    // The converter is given the folder as its second argument, and its result is expected there
    // under the converter's own base name with ".s".
    m_resultPath = folder + QLatin1Char('/') + QFileInfo(converter).completeBaseName() + QStringLiteral(".s");
    // An old result must not pass for this reader's after a failed run.
    QFile::remove(m_resultPath);
    QFile::remove(dumpPath);

    // Converted to bytes with the code page chosen by the JapaneseSystem setting.
    const QByteArray dump = CodePage::forSystem(m_settings.JapaneseSystem).toBytes(DumpText(m_capture.CapturedReplies));
    if (!WriteFileBytes(dumpPath, dump))
        return end(Outcome::NotWritable, dumpPath);

    m_process = new QProcess(this);
    m_process->setProgram(converter);
    m_process->setArguments({dumpPath, folder});
    // The converter's output goes straight to this program's standard output and error.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::finished, this, &ConfigSave::converterEnded);
    // Only a failure to start ends the save here; a crash or a nonzero exit arrives through
    // finished.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            end(Outcome::ConverterFailed, QStringLiteral("it could not be started"));
    });
    m_converterLimit.start(m_limits.converterMs);
    m_process->start();
}

void ConfigSave::converterEnded(int exitCode, QProcess::ExitStatus status)
{
    // A finished signal arriving after the save has already ended is ignored.
    if (!m_running)
        return;
    m_converterLimit.stop();
    if (status != QProcess::NormalExit || exitCode != 0)
        return end(Outcome::ConverterFailed, QStringLiteral("exit code %1").arg(exitCode));
    // The converter writes at most 16 KB of commands; anything far larger is not its result.
    const std::optional<QByteArray> commands = ReadRegularFile(m_resultPath, 16 * 1024 * 1024);
    if (!commands)
        return end(Outcome::ConverterFailed, QStringLiteral("no result file"));
    const QFileInfo targetInfo(m_target);
    // When the target already is the result file, there is nothing to copy and the save counts as
    // done.
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(m_resultPath).canonicalFilePath())
        return end(Outcome::Saved);
    // The rename below would replace a file its owner made read-only whenever the program
    // runs with the power to do so; such a target is refused for every user alike.
    if (!ModeAllowsWriting(m_target))
        return end(Outcome::NotWritable, m_target + QStringLiteral(" is read-only"));
    // Written beside the target and renamed over it: the old file stays whole until then.
    if (!WriteFileBytes(m_target, *commands))
        return end(Outcome::NotWritable, m_target);
    end(Outcome::Saved);
}

void ConfigSave::end(Outcome outcome, const QString& detail)
{
    // Only the first call acts, so the timers, the process handlers and the destructor can all
    // call end safely.
    if (!m_running)
        return;
    m_running = false;
    m_quiet.stop();
    m_converterLimit.stop();
    if (m_process) {
        // Disconnected before the kill, so the dying process cannot call back into this object;
        // the wait is capped at one second.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
        m_process->deleteLater();
        m_process = nullptr;
    }
    // The capture flag is cleared only while it still has the value this save set.
    if (m_capture.ReplyCapture == 1)
        m_capture.ReplyCapture = 0;
    if (m_entryLocked)
        m_host.lockEntry(false);
    m_entryLocked = false;
    if (m_ownsBar)
        m_host.hideProgress();
    m_ownsBar = false;
    m_capture.CapturedReplies.clear();
    // Saved, Cancelled and NotStarted are not failures, so they produce no failure report.
    if (outcome != Outcome::Saved && outcome != Outcome::Cancelled && outcome != Outcome::NotStarted) {
        QString text = QStringLiteral("Save Imager Config: ") + OutcomeText(outcome);
        if (!detail.isEmpty())
            text += QStringLiteral(" (") + detail + QLatin1Char(')');
        m_host.report(text + QStringLiteral("; nothing was saved"));
    }
    if (outcome == Outcome::Saved)
        m_host.report(OutcomeLine::saved(m_target));
    // m_done is taken out first and m_running is already false, so a save started from finished or
    // done begins cleanly with its own callback.
    auto done = std::move(m_done);
    m_done = {};
    emit finished(outcome);
    if (done)
        done(outcome);
}
