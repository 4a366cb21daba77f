/*
 * Drives one picture capture from a reader over RS-232C or USB, and hands interface kind 3 to the
 * TCP capture. startCapture checks the request, opens a transfer scope and takes the port, then
 * startRs232c or startUsb sends the reader's commands and creates a BlockReceiver or a
 * PacketReceiver. Incoming bytes, overruns, timers and cancels all turn into Steps that applyStep
 * carries out. When the receiver has finished, receiverFinished stores the picture and either
 * starts the next Multi picture or begins the clean-up. The clean-up runs as a chain of timed
 * steps through after and ends in finishAll, which emits finished. m_wait holds only one pending
 * step, so each call to after replaces the one before it.
 */
#include "image/serialcapture.h"

#include "app/appstate.h"
#include "image/bitmapfile.h"
#include "image/tcpcapture.h"
#include "link/serialport.h"
#include "app/commandframe.h"

#include <QDir>
#include <QFile>

using capture::Outcome;
using capture::Step;

namespace {

// Values of settings.InterfaceKind that this class captures over itself.
constexpr int kRs232c = 0;
constexpr int kUsb = 1;

// The reader's frame table: FRAME=n for each frame it can switch to.
constexpr const char* kReaderFrames[] = {"O,7,1", "O,7,2", "E,7,1", "E,7,2", "N,8,1",
                                         "N,8,2", "O,8,1", "O,8,2", "E,8,1", "E,8,2"};
// The index of "N,8,1", the frame the capture runs at. A reader whose own frame is this one needs
// no FRAME command during the clean-up.
constexpr int kReader8N1 = 4;

} // namespace

SerialCapture::SerialCapture(AppState& state, TransferService& transfers, CaptureHost& host, StreamClaims& claims,
                             QObject* parent)
    : QObject(parent), m_state(state), m_transfers(transfers), m_host(host), m_claims(claims)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        // m_next is cleared before the call, so the step can itself call after and leave a new
        // step in place.
        if (auto next = std::exchange(m_next, nullptr))
            next();
    });
    m_blockTimer.setSingleShot(true);
    // The block timer serves the RS-232C block receiver and the gap timer the USB packet receiver;
    // applyStep picks one by m_kind.
    m_blockTimer.setInterval(capture::BlockReceiver::kBlockTimeoutMs);
    connect(&m_blockTimer, &QTimer::timeout, this, &SerialCapture::onBlockTimer);
    m_gapTimer.setSingleShot(true);
    m_gapTimer.setInterval(capture::PacketReceiver::kGapTimeoutMs);
    connect(&m_gapTimer, &QTimer::timeout, this, &SerialCapture::onGapTimer);
    connect(&m_transfers, &TransferService::cancelRequested, this, &SerialCapture::onCancel);
}

// A window closed mid-capture (the close is normally refused) still hands the port back: the
// claim is released with it.
SerialCapture::~SerialCapture() = default;

// ---------------------------------------------------------------- tables

QString SerialCapture::SizeCommand(int sizeOption)
{
    // Size options 0–3 become "o1"–"o4"; any other value sends "o1".
    return QStringLiteral("o%1").arg(sizeOption >= 0 && sizeOption <= 3 ? sizeOption + 1 : 1);
}

QString SerialCapture::MultiSizeCommand(int sizeOption)
{
    // Options 0–3 are sent as given; any other value sends 0.
    return QStringLiteral("GOUTSIZE=%1").arg(sizeOption >= 0 && sizeOption <= 3 ? sizeOption : 0);
}

QString SerialCapture::ConditionCommand(int condition)
{
    // Conditions 0–3 become MODE=3–6, so condition 2 sends "MODE=5"; any other value sends MODE=3.
    return QStringLiteral("MODE=%1").arg(condition >= 0 && condition <= 3 ? condition + 3 : 3);
}

int SerialCapture::RefreshInterval(int sizeOption, bool usb)
{
    // The number of progress steps skipped between display updates. With option 0 over RS-232C the
    // display is updated at every 13th step; with option 3 it is updated at every step.
    static constexpr int rs[] = {12, 6, 3, 0};
    static constexpr int packets[] = {32, 16, 4, 1};
    const int i = sizeOption >= 0 && sizeOption <= 3 ? sizeOption : 0;
    return usb ? packets[i] : rs[i];
}

QString SerialCapture::FramePart(const QString& settings)
{
    // With a dot the frame is the last 7 characters, otherwise the last 5. For example,
    // "9600,N,8,1" gives "N,8,1".
    return settings.right(settings.contains(QLatin1Char('.')) ? 7 : 5);
}

QString SerialCapture::SpeedPart(const QString& settings)
{
    const QString frame = FramePart(settings);
    // The speed is what precedes the frame and its comma, so "9600,N,8,1" gives "9600". The max
    // keeps a too-short string from giving a negative length.
    return settings.left(std::max<qsizetype>(0, settings.size() - frame.size() - 1));
}

int SerialCapture::ReaderFrameNumber(const QString& frame)
{
    // An unknown frame returns −1, which the clean-up treats as needing no frame switch.
    const QString f = frame.toUpper();
    for (int i = 0; i < int(std::size(kReaderFrames)); ++i) {
        if (f == QLatin1String(kReaderFrames[i]))
            return i;
    }
    return -1;
}

QString SerialCapture::MultiFileName(int32_t counter)
{
    // Six digits padded with zeros, so counter 42 gives "000042.BMP".
    return QStringLiteral("%1.BMP").arg(counter, 6, 10, QLatin1Char('0'));
}

QString SerialCapture::MultiFilePath(const QString& folder, int32_t counter)
{
    // Counters above 999999 do not fit six digits, so those pictures go to the temporary folder
    // under their full number.
    return counter > 999999 ? QDir(QDir::tempPath()).filePath(QStringLiteral("Veltrim-%1.BMP").arg(counter))
                            : QDir(folder).filePath(MultiFileName(counter));
}

QString SerialCapture::CapturingStatus(bool multi, int32_t nextCounter)
{
    return multi ? QStringLiteral(" Capturing Image [%1]").arg(MultiFileName(nextCounter))
                 : QStringLiteral(" Capturing Image");
}

// ---------------------------------------------------------------- plumbing

void SerialCapture::after(int ms, std::function<void()> next)
{
    m_next = std::move(next);
    m_wait.start(std::max(0, ms));
}

void SerialCapture::writeFramed(const QStringList& commands)
{
    // Nothing is written to a closed port, and all the commands leave in a single write.
    if (!m_port || !m_port->isOpen())
        return;
    QByteArray bytes;
    for (const QString& c : commands)
        bytes += FrameCommand(m_state, c.toLatin1());
    m_port->write(bytes);
}

void SerialCapture::drain()
{
    if (m_port && m_port->isOpen())
        m_port->drain(m_timing.drainLimit);
}

bool SerialCapture::running() const { return m_phase != Phase::Idle || (m_tcp && m_tcp->running()); }

void SerialCapture::setNetworkCapture(TcpCapture* capture)
{
    m_tcp = capture;
    // The TCP capture's end is passed on as this object's own finished signal.
    connect(m_tcp, &TcpCapture::finished, this, &SerialCapture::finished);
}

bool SerialCapture::startCapture(const Request& request)
{
    if (running() || !m_state.IsLinkUp())
        return false;
    const int kind = m_state.settings.InterfaceKind;
    if (kind == 3 && m_tcp)
        return m_tcp->startCapture(
            {request.multi, request.viewer, request.sizeOption, request.condition, request.finTx});
    if (kind != kRs232c && kind != kUsb)
        return false;
    // RS-232C has no Multi mode; viewer 3 belongs to Multi.
    if ((request.multi && kind == kRs232c) || (!request.multi && (request.viewer < 0 || request.viewer > 2)))
        return false;
    SerialPort* port = m_host.capturePort(kind);
    if (!port || !port->isOpen())
        return false;
    // The status names the file the next Multi picture will get.
    std::optional<TransferService::Scope> scope =
        m_transfers.begin(CapturingStatus(request.multi, m_state.MultiCounter + 1), 0);
    if (!scope || !scope->active())
        return false;

    // The scope is moved into a member so it lives until finishAll ends it.
    m_scope.emplace(std::move(*scope));
    m_request = request;
    if (m_request.sizeOption < 0 || m_request.sizeOption > 3)
        m_request.sizeOption = 0;
    m_kind = kind;
    m_port = port;
    m_phase = Phase::Setup;
    m_cancelled = false;
    m_outcome = Outcome::Running;
    m_savedPictures = 0;
    m_refreshInterval = RefreshInterval(m_request.sizeOption, kind == kUsb);
    m_refreshCountdown = 0;
    m_state.TransferAbort = false;
    m_state.ImageSize = 0;
    m_state.ReceivedCount = 0;
    // UniqueConnection keeps repeated captures on the same port from stacking connections. Losing
    // the port acts as a cancel.
    connect(m_port, &SerialPort::lost, this, &SerialCapture::onCancel, Qt::UniqueConnection);

    if (!m_request.multi) {
        if (!m_state.MacroRunning)
            m_host.clearViewer(m_request.viewer);
        m_state.CaptureBuffer = QByteArray(2, '\0');
    }
    if (kind == kRs232c)
        startRs232c();
    else
        startUsb();
    return true;
}

void SerialCapture::applyStep(const Step& step)
{
    if (!m_port)
        return;
    if (step.discardInput)
        m_port->discardInput();
    if (!step.write.isEmpty() && m_port->isOpen())
        m_port->write(step.write);
    // Each receiver has its own timer, chosen by interface kind.
    QTimer& timer = m_kind == kRs232c ? m_blockTimer : m_gapTimer;
    if (step.timer == Step::Timer::Restart)
        timer.start();
    else if (step.timer == Step::Timer::Stop)
        timer.stop();

    // At most one of the two receivers exists at a time, so this points at the active one or is
    // null.
    const capture::PictureAssembly* picture = m_blocks ? static_cast<capture::PictureAssembly*>(m_blocks.get())
                                                       : static_cast<capture::PictureAssembly*>(m_packets.get());
    if (!picture)
        return;
    if (step.sizeKnown) {
        const capture::PictureHeader& h = picture->header();
        m_state.ImageSize = int32_t(h.fileSize);
        m_state.ImageWidth = h.width;
        m_state.ImageHeight = h.height;
        m_state.ImageBits = h.bits;
        if (m_scope)
            m_scope->setTotal(h.fileSize);
    }
    if (step.progressed) {
        m_state.ReceivedCount = int32_t(picture->received());
        progress(false);
    }
    // Checked after every step, including timer, overrun and cancel steps, so any of them can end
    // the capture.
    if (picture->finished())
        receiverFinished();
}

void SerialCapture::progress(bool force)
{
    if (!m_scope)
        return;
    // A forced update or a spent countdown refreshes the display; otherwise the countdown only
    // drops by one.
    if (force || m_refreshCountdown <= 0) {
        m_scope->progress(m_state.ReceivedCount);
        m_refreshCountdown = m_refreshInterval;
    } else {
        --m_refreshCountdown;
    }
}

void SerialCapture::streamReadable(int endpoint)
{
    SerialPort* port = m_host.capturePort(endpoint);
    if (!port)
        return;
    const QByteArray bytes = port->readAll();
    // The port is always read out, even when the bytes are ignored, so stale replies do not pile
    // up.
    if (endpoint != m_kind || m_phase != Phase::Receiving || bytes.isEmpty())
        return; // the clean-up's replies, or bytes of a port that is not ours
    if (m_blocks)
        applyStep(m_blocks->feed(bytes));
    else if (m_packets)
        applyStep(m_packets->feed(bytes));
}

void SerialCapture::streamOverrun(int endpoint)
{
    // Only the RS-232C block receiver deals with overruns; its timer is stopped before the overrun
    // is handed over.
    if (endpoint == m_kind && m_phase == Phase::Receiving && m_blocks) {
        m_blockTimer.stop();
        applyStep(m_blocks->overrun());
    }
}

void SerialCapture::onBlockTimer()
{
    if (m_phase == Phase::Receiving && m_blocks)
        applyStep(m_blocks->timerExpired());
}

void SerialCapture::onGapTimer()
{
    if (m_phase == Phase::Receiving && m_packets)
        applyStep(m_packets->timerExpired());
}

void SerialCapture::onCancel()
{
    // Ignored when idle or already cleaning up, so a second cancel never starts the clean-up
    // twice.
    if (m_phase == Phase::Idle || m_phase == Phase::Cleanup)
        return;
    m_cancelled = true;
    m_state.TransferAbort = true;
    if (m_phase == Phase::Receiving && m_blocks) {
        applyStep(m_blocks->cancel());
        return;
    }
    if (m_phase == Phase::Receiving && m_packets) {
        // A Multi capture still waiting for its next picture has no transfer to cancel.
        const bool idle = m_request.multi && m_packets->state() == capture::PacketReceiver::State::WaitMarker;
        Step step = m_packets->cancel();
        // The cancel bytes the receiver would write are dropped.
        if (idle)
            step.write.clear();
        applyStep(step);
        return;
    }
    // Cancelled between the set-up steps: straight to the clean-up.
    m_outcome = Outcome::Cancelled;
    m_wait.stop();
    // The pending set-up step is dropped so it cannot run once the clean-up has begun.
    m_next = nullptr;
    if (m_kind == kRs232c)
        rsCleanup();
    else
        usbCleanup();
}

// ---------------------------------------------------------------- RS-232C

void SerialCapture::startRs232c()
{
    const QString settings = m_state.settings.SerialSettings;
    // The user's frame is kept so the clean-up can switch the reader back to it.
    m_frame = FramePart(settings);
    // Ask the reader for 115200 bit/s; the tail of the request must leave at the old speed.
    writeFramed({QStringLiteral("GOUTMODE=0"), QStringLiteral("MODE=1"), QStringLiteral("BAUD=115200")});
    // Draining before the close lets the BAUD request leave at the old speed.
    drain();
    m_port->close();
    // The port reopens at 115200 bit/s with the user's frame, matching the reader, and FRAME=4
    // then moves the reader to N,8,1.
    m_port->setSettings(QStringLiteral("115200,") + m_frame);
    m_port->open(nullptr);
    writeFramed({QStringLiteral("FRAME=4")});
    drain();

    // The port is reopened at the capture settings only if it was still open after the switch.
    m_portWasOpen = m_port->isOpen();
    m_port->setRts(false);
    m_port->close();
    m_port->setSettings(QStringLiteral("115200,N,8,1"));
    m_claim = m_claims.claim(kRs232c, *this);
    if (m_portWasOpen)
        m_port->open(nullptr);
    m_port->discardInput();
    m_port->setRts(true);
    // A port that failed to reopen ends the capture as incomplete, through the same clean-up.
    if (!m_port->isOpen()) {
        m_outcome = Outcome::Incomplete;
        rsCleanup();
        return;
    }

    // From "i" on the reader may answer with its start marker.
    m_blocks = std::make_unique<capture::BlockReceiver>();
    m_phase = Phase::Receiving;
    writeFramed({QStringLiteral("i")});
    drain();
    // The size command follows "i" after the afterStart delay.
    after(m_timing.afterStart, [this] {
        writeFramed({SizeCommand(m_request.sizeOption)});
        drain();
    });
}

void SerialCapture::receiverFinished()
{
    m_blockTimer.stop();
    m_gapTimer.stop();
    capture::PictureAssembly* picture = m_blocks ? static_cast<capture::PictureAssembly*>(m_blocks.get())
                                                 : static_cast<capture::PictureAssembly*>(m_packets.get());
    m_outcome = picture->outcome();
    const bool complete = m_outcome == Outcome::Complete;
    if (complete) {
        QByteArray file = picture->takeFile();
        const capture::PictureHeader h = picture->header();
        // The count is set to the real file size and the display is forced, so it shows the whole
        // picture.
        m_state.ReceivedCount = int32_t(file.size());
        progress(true);
        if (!m_request.multi) {
            const int v = m_request.viewer;
            // A single capture puts the picture both in its viewer's store and in CaptureBuffer.
            m_state.ImageInfo[size_t(v)] = ImageGeometry{h.width, h.height, h.bits, int32_t(h.fileSize)};
            m_state.ImageBytes[size_t(v)] = file;
            m_state.CaptureBuffer = std::move(file);
            m_host.showCaptured(v, m_request.sizeOption);
        } else {
            m_state.CaptureBuffer = std::move(file);
            m_state.ImageInfo[3] = ImageGeometry{h.width, h.height, h.bits, int32_t(h.fileSize)};
            // The counter is raised before the path is built, so the file carries this picture's
            // number.
            m_state.MultiCounter += 1;
            QString folder = m_host.saveFolder();
            if (folder.isEmpty())
                folder = QDir::tempPath();
            const QString path = MultiFilePath(folder, m_state.MultiCounter);
            m_host.multiPictureCounted();
            // Any older file of the same name is removed before the picture is saved.
            QFile::remove(path);
            m_host.saveMultiPicture(path);
            ++m_savedPictures;
            if (!m_cancelled) {
                if (m_request.finTx)
                    writeFramed({QStringLiteral("FIN")});
                // Without FIN the reader may send the next picture right behind this one.
                const QByteArray rest = m_packets->takeRest();
                nextMultiPicture();
                if (!rest.isEmpty())
                    applyStep(m_packets->feed(rest));
                return;
            }
        }
    } else if (!m_request.multi) {
        m_host.clearSizeLabel(m_request.viewer);
    }
    if (!complete) {
        m_host.showCaptureStatus(capture::OutcomeText(m_outcome));
    }
    // The receivers go before the clean-up, so nothing more is assembled.
    m_blocks.reset();
    m_packets.reset();
    if (m_kind == kRs232c)
        rsCleanup();
    else
        usbCleanup();
}

void SerialCapture::rsCleanup()
{
    // In the Cleanup phase, streamReadable ignores the reader's replies and onCancel does nothing.
    m_phase = Phase::Cleanup;
    m_state.TransferAbort = true;
    after(m_timing.beforeCleanup, [this] {
        // restoreBaud sends the user's speed at the current frame, then after two delays closes
        // the port and sets it back to the user's settings. It releases the claim, reopens the
        // port if it was open, sends MODE=0, and calls finishAll 10 ms later.
        auto restoreBaud = [this] {
            if (m_port->isOpen()) {
                writeFramed({QStringLiteral("BAUD=") + SpeedPart(m_state.settings.SerialSettings)});
                drain();
            }
            after(m_timing.afterRestore, [this] {
                after(m_timing.beforePortRestore, [this] {
                    const bool open = m_port->isOpen();
                    m_port->setRts(false);
                    m_port->close();
                    m_port->setSettings(m_state.settings.SerialSettings);
                    m_claim.release();
                    if (open)
                        m_port->open(nullptr);
                    m_port->discardInput();
                    m_port->setRts(true);
                    writeFramed({QStringLiteral("MODE=0")});
                    drain();
                    after(10, [this] { finishAll(); });
                });
            });
        };
        const int frame = ReaderFrameNumber(m_frame);
        // No frame switch is needed when the port is closed, the frame is unknown, or the user's
        // frame is already N,8,1.
        if (!m_port->isOpen() || frame < 0 || frame == kReader8N1) {
            restoreBaud();
            return;
        }
        // The reader is switched back to the user's frame at 115200 bit/s, and the port follows it
        // before the speed is restored.
        writeFramed({QStringLiteral("FRAME=%1").arg(frame)});
        drain();
        after(m_timing.afterRestore, [this, restoreBaud] {
            m_port->close();
            m_port->setSettings(QStringLiteral("115200,") + m_frame);
            m_port->open(nullptr);
            after(m_timing.afterFrameSwitch, restoreBaud);
        });
    });
}

// ---------------------------------------------------------------- USB

void SerialCapture::startUsb()
{
    drain();
    m_port->setRts(false);
    // The claim is taken while RTS is low, and input that came before it is discarded.
    m_claim = m_claims.claim(kUsb, *this);
    m_port->discardInput();
    m_port->setRts(true);
    m_phase = Phase::Receiving;
    if (!m_request.multi) {
        // A single picture starts at once: the receiver exists before the size command is sent.
        writeFramed({QStringLiteral("MODE=1"), QStringLiteral("i")});
        drain();
        m_packets = std::make_unique<capture::PacketReceiver>();
        m_state.CaptureBuffer = QByteArray(kBmpHeaderBytes, '\0');
        // Starting the countdown at the size option delays the first display update by that many
        // steps.
        m_refreshCountdown = m_request.sizeOption;
        writeFramed({SizeCommand(m_request.sizeOption)});
        return;
    }
    // Multi sends its condition and size, then only waits for pictures.
    writeFramed({ConditionCommand(m_request.condition), MultiSizeCommand(m_request.sizeOption)});
    drain();
    nextMultiPicture();
}

void SerialCapture::nextMultiPicture()
{
    m_packets = std::make_unique<capture::PacketReceiver>();
    m_state.CaptureBuffer = QByteArray(kBmpHeaderBytes, '\0');
    m_state.ReceivedCount = 0;
    m_state.ImageSize = 0;
    m_refreshCountdown = m_request.sizeOption;
    // Later pictures of a Multi series show their own file name and restart the progress display
    // at zero.
    if (m_savedPictures > 0) {
        m_host.showCaptureStatus(CapturingStatus(true, m_state.MultiCounter + 1));
        if (m_scope)
            m_scope->progress(0);
    }
}

void SerialCapture::usbCleanup()
{
    m_phase = Phase::Cleanup;
    m_state.TransferAbort = true;
    after(m_timing.usbBeforeCleanup, [this] {
        // MODE=0 is sent only to a port that is still open.
        if (m_port->isOpen()) {
            writeFramed({QStringLiteral("MODE=0")});
            drain();
        }
        after(m_timing.usbAfterMode, [this] {
            m_port->setRts(false);
            m_port->discardInput();
            // The claim is given back with RTS low and the input discarded, before finishAll
            // reports the end.
            m_claim.release();
            m_port->setRts(true);
            finishAll();
        });
    });
}

void SerialCapture::finishAll()
{
    m_phase = Phase::Idle;
    m_blocks.reset();
    m_packets.reset();
    m_state.TransferAbort = true;
    if (m_scope) {
        m_scope->finish();
        m_scope.reset();
    }
    // A Multi series the user stopped after saving pictures ended as asked.
    const Outcome outcome = m_outcome;
    emit finished(outcome, capture::OutcomeText(outcome));
}
