/*
 * Connects the send machines to the application. Menu commands, dropped files and macros all reach
 * send(), which picks and opens the file, opens a transfer scope and the link, and may change the
 * handshaking. It then builds a text or binary machine and starts a FileSendJob around it. The
 * job's progress feeds the scope, and its finished signal reaches end(), which puts everything
 * back and reports the outcome. A non-null m_job marks the one send that can run at a time.
 */
#include "transfer/filesending.h"

#include "app/appstate.h"
#include "commands/menuregistry.h"
#include "app/droprouter.h"
#include "app/outcomeline.h"
#include "transfer/filesendjob.h"
#include "transfer/sendlink.h"

#include <QFile>
#include <QFileInfo>

using filesend::Outcome;

FileSending::FileSending(FileSendHost& host, TransferService& transfers, MacroState& macro, QString programFolder,
                         QObject* parent)
    : QObject(parent), m_host(host), m_transfers(transfers), m_macro(macro), m_programFolder(std::move(programFolder))
{
    // A Cancel is ignored when no file send is running.
    connect(&m_transfers, &TransferService::cancelRequested, this, [this] {
        if (!m_job)
            return;
        // Cancel of a file send also stops the macro that started it.
        m_macro.MacroRunning = false;
        m_job->cancel();
    });
}

FileSending::~FileSending()
{
    // A send still running at destruction ends as Cancelled, so the handshaking is restored and
    // the callback still runs.
    if (m_job)
        end(Outcome::Cancelled);
}

QStringList FileSending::textFilters()
{
    return {QStringLiteral("wild (*)"), QStringLiteral("Hex-file  (*.hex *.run)"), QStringLiteral("S-file (*.s)")};
}

QStringList FileSending::binaryFilters()
{
    return {QStringLiteral("wild (*)"), QStringLiteral("Exe-file  (*.exe *.dll)"), QStringLiteral("Bin-file (*.bin)")};
}

void FileSending::registerWith(MenuRegistry& menus, DropRouter& drops)
{
    const auto commandSend = [this](bool text, int filterIndex) {
        return [this, text, filterIndex] {
            // Menu sends open the file dialog, because the path is empty. Whatever the outcome,
            // the host is told that the command send ended.
            send(text, QString(), filterIndex, false, [this](Outcome) { m_host.commandSendEnded(); });
        };
    };
    // "&Transfer" goes with Quit: both wait while a transfer holds the menus.
    menus.registerKey(QStringLiteral("$$Send File$$"), commandSend(true, 2),
                      MenuItem(QStringLiteral("File"), QStringLiteral("&Transfer"), 20, QStringLiteral("mnuTransfer"))
                          .lockedWithMenus());
    // Registered without a menu item, as a key only.
    menus.registerKey(QStringLiteral("###Send Text###"), commandSend(true, 2));
    menus.registerKey(
        QStringLiteral("$$LoadConfig$$"), commandSend(true, 3),
        MenuItem(QStringLiteral("Tools"), QStringLiteral("&Load Imager Config"), 30).inGroup(QStringLiteral("config")));
    // Byte for byte, as a dropped file of any other kind goes; locked like "&Transfer".
    menus.registerKey(
        QStringLiteral("###Send Binary###"), commandSend(false, 2),
        MenuItem(QStringLiteral("File"), QStringLiteral("Send &Binary File..."), 24, QStringLiteral("mnuSendBinary"))
            .lockedWithMenus());
    // Files with these extensions go as text. Every other dropped file goes byte for byte. Neither
    // kind of drop counts as a macro send or has a callback.
    drops.registerExtensions({QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("hex"), QStringLiteral("s")},
                             [this](const QString& path) { sendTextFile(path, 2, false, {}); });
    drops.registerOtherFiles([this](const QString& path) { sendBinaryFile(path, 2, false, {}); });
}

void FileSending::sendTextFile(const QString& path, int filterIndex, bool byMacro, Done done)
{
    send(true, path, filterIndex, byMacro, std::move(done));
}

void FileSending::sendBinaryFile(const QString& path, int filterIndex, bool byMacro, Done done)
{
    send(false, path, filterIndex, byMacro, std::move(done));
}

void FileSending::send(bool text, const QString& given, int filterIndex, bool byMacro, Done done)
{
    // Every early exit reports its outcome through done, if one was given.
    const auto refuse = [&done](Outcome outcome) {
        if (done)
            done(outcome);
    };
    // A second send, or a send while another transfer runs, is refused as Failed and leaves the
    // running send alone.
    if (m_job || m_transfers.running())
        return refuse(Outcome::Failed);

    QString path = given;
    if (path.isEmpty()) {
        const QString title =
            text ? (filterIndex == 3 ? QStringLiteral("Send Imager Config") : QStringLiteral("Send Text File"))
                 : (filterIndex == 3 ? QStringLiteral("Send Binary File") : QStringLiteral("Send Execute File"));
        path = m_host.askFileToSend(title, text ? textFilters() : binaryFilters(), filterIndex);
        if (path.isEmpty())
            return refuse(Outcome::Cancelled);
    }

    // Regular files only: a FIFO or a device would block the window on the first read.
    const QFileInfo info(path);
    auto file = std::make_unique<QFile>(path);
    // Both checks come before any member changes, so a refusal leaves the state as it was.
    if (!info.isFile() || !file->open(QIODevice::ReadOnly))
        return refuse(Outcome::Failed);
    const qint64 total = file->size();

    std::optional<TransferService::Scope> scope =
        m_transfers.begin(filesend::SendCaption(path, m_programFolder), total);
    // Being refused here also releases the file, because its unique_ptr goes out of scope.
    if (!scope)
        return refuse(Outcome::Failed);

    // Members are set only once nothing can refuse any more. end() relies on them from here on.
    m_link = m_host.openLink();
    m_path = path;
    m_total = total;
    m_sent = 0;
    m_file = std::move(file);
    m_scope.emplace(std::move(*scope));
    m_done = std::move(done);
    m_host.lockTransmitArea(true);

    const int handshaking = m_link->handshaking();
    m_savedHandshaking = handshaking;
    // A negative value means the link has no handshaking setting. In that case nothing is changed
    // or saved for restoring.
    if (byMacro && handshaking >= 0)
        m_link->setHandshaking(2);

    std::unique_ptr<filesend::SendMachine> machine;
    const LinkKind linkKind = m_link->kind();
    if (text) {
        filesend::TextOptions o;
        o.kind = linkKind;
        o.packed = m_host.packedChecked();
        o.txDelay = m_host.txDelayChecked();
        // The handshaking is read after any change for a macro, so the value 2 set above makes the
        // send wait for CTS.
        o.ctsWait = m_link->handshaking() >= 0 && (m_link->handshaking() & 2) != 0;
        const FileSendHost::Framing f = m_host.framing();
        // With all framing boxes empty each line goes out with a CR and nothing before it.
        o.header = f.boxesEmpty ? QByteArray() : f.header;
        o.terminator = f.boxesEmpty ? QByteArray("\r") : f.terminator;
        machine = std::make_unique<filesend::TextSendMachine>(*m_file, total, std::move(o));
    } else {
        filesend::BinaryOptions o;
        o.kind = linkKind;
        o.txDelay = m_host.txDelayChecked();
        machine = std::make_unique<filesend::BinarySendMachine>(*m_file, total, o);
    }
    // The job holds a reference to the link, and the machine holds one to the file. Both stay
    // members until end() resets the job first.
    m_job = std::make_unique<FileSendJob>(std::move(machine), *m_link);
    if (byMacro)
        m_job->setStopCheck([this] { return !m_macro.MacroRunning; });
    connect(m_job.get(), &FileSendJob::progressed, this, [this](qint64 done) {
        m_sent = done;
        if (m_scope)
            m_scope->progress(done);
    });
    // A queued connection, so end(), which destroys the job, runs only after the job's signal has
    // returned.
    connect(m_job.get(), &FileSendJob::finished, this, &FileSending::end, Qt::QueuedConnection);
    m_job->start();
}

void FileSending::end(Outcome outcome)
{
    // The guard makes repeated calls harmless, for example from the destructor after the send has
    // finished.
    if (!m_job)
        return;
    // Everything the send changed is put back on every way out.
    if (m_savedHandshaking >= 0 && m_link)
        m_link->setHandshaking(m_savedHandshaking);
    m_savedHandshaking = -1;
    m_host.lockTransmitArea(false);
    m_job.reset();
    m_link.reset();
    m_file.reset();
    if (m_scope)
        m_scope->finish();
    m_scope.reset();
    m_lastOutcome = outcome;
    // The callback is moved out before the signals are emitted, so a new send started from them
    // stores its own callback.
    Done done = std::move(m_done);
    m_done = {};
    emit outcomeLine(outcome == Outcome::Sent
                         ? OutcomeLine::sent(m_path, m_total)
                         : OutcomeLine::sendStopped(m_path, filesend::OutcomeText(outcome), m_sent, m_total));
    emit sendFinished(outcome);
    if (done)
        done(outcome);
}
