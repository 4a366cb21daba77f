/*
 * Runs a capture over the TCP client connection. startCapture checks the link, socket and request,
 * opens a transfer scope, claims endpoint 2 and sends the setup commands; each receive event then
 * reads the socket, feeds a client-role receiver, mirrors size and progress into AppState and the
 * scope, and passes complete pictures to picture(). Single ends with its first picture, while
 * Multi saves each one under the next counter number, optionally answers FIN and waits for more.
 * Cancel, the gap timer, a disconnect, a refusal and completion all leave through end(), which
 * undoes the setup and emits finished.
 */
#include "image/tcpcapture.h"

#include "app/appstate.h"
#include "app/codepage.h"
#include "image/serialcapture.h"
#include "app/commandframe.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

using capture::Outcome;

namespace {
// The TCP client link's byte stream among the main link's endpoints.
constexpr int kTcpEndpoint = 2;
} // namespace

TcpCapture::TcpCapture(AppState& state, TransferService& transfers, CaptureHost& host, StreamClaims& claims,
                       std::function<QTcpSocket*()> socket, QObject* parent)
    : QObject(parent), m_state(state), m_transfers(transfers), m_host(host), m_claims(claims),
      m_socketOf(std::move(socket))
{
    m_gap.setSingleShot(true);
    m_gap.setInterval(kGapTimeoutMs);
    connect(&m_gap, &QTimer::timeout, this, &TcpCapture::onGap);
    connect(&m_transfers, &TransferService::cancelRequested, this, &TcpCapture::onCancel);
}

TcpCapture::~TcpCapture() = default;

bool TcpCapture::startCapture(const Request& request)
{
    if (m_running || !m_state.IsLinkUp() || KindOf(m_state.settings) != LinkKind::TcpClient)
        return false;
    QTcpSocket* socket = m_socketOf ? m_socketOf() : nullptr;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // Only Single uses the viewer, which must be 0–2.
    if (!request.multi && (request.viewer < 0 || request.viewer > 2))
        return false;
    // The status names the file the next Multi picture goes to; the total stays 0 until a header
    // gives the picture size.
    std::optional<TransferService::Scope> scope =
        m_transfers.begin(SerialCapture::CapturingStatus(request.multi, m_state.MultiCounter + 1), 0);
    // Nothing has been changed yet, so returning here leaves no state to undo.
    if (!scope || !scope->active())
        return false;
    m_scope.emplace(std::move(*scope));
    m_request = request;
    // The corrected option is used both for the size commands and for the viewer's size tag.
    if (m_request.sizeOption < 0 || m_request.sizeOption > 3)
        m_request.sizeOption = 0;
    m_socket = socket;
    m_running = true;
    m_saved = 0;
    // The connection is kept so end() removes exactly this one; a drop while running ends with
    // ReaderClosed.
    m_lost = connect(socket, &QTcpSocket::disconnected, this, &TcpCapture::onDisconnected);
    m_receiver = std::make_unique<capture::NetImageReceiver>(capture::NetImageReceiver::Role::Client);
    m_state.TransferAbort = false;
    m_state.ImageSize = 0;
    m_state.ReceivedCount = 0;
    m_claim = m_claims.claim(kTcpEndpoint, *this);
    if (!m_request.multi) {
        // A running macro keeps the viewer's old picture shown.
        if (!m_state.MacroRunning)
            m_host.clearViewer(m_request.viewer);
        // Single switches the reader's mode and triggers it; Multi sends only condition and size,
        // and the reader then sends pictures on its own.
        write({QStringLiteral("MODE=1"), QStringLiteral("i"), SerialCapture::SizeCommand(m_request.sizeOption)});
    } else {
        write({SerialCapture::ConditionCommand(m_request.condition),
               SerialCapture::MultiSizeCommand(m_request.sizeOption)});
    }
    return true;
}

// Commands are framed and joined into one socket write; nothing is sent once the connection is
// down.
void TcpCapture::write(const QStringList& commands)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray bytes;
    for (const QString& c : commands)
        bytes += FrameCommand(m_state, c.toLatin1());
    m_socket->write(bytes);
}

void TcpCapture::streamReadable(int)
{
    if (!m_socket)
        return;
    // The socket is read even when idle, so stale bytes never wait for the next capture.
    const QByteArray bytes = m_socket->readAll();
    if (!m_running || !m_receiver || bytes.isEmpty())
        return;
    const capture::NetStep step = m_receiver->feed(bytes);
    // Progress is mirrored only once the receiver knows the picture's size.
    if (m_receiver->imageSize() > 0) {
        m_state.ImageSize = int32_t(m_receiver->imageSize());
        m_state.ImageWidth = m_receiver->header().width;
        m_state.ImageHeight = m_receiver->header().height;
        m_state.ImageBits = m_receiver->header().bits;
        m_state.ReceivedCount = int32_t(m_receiver->imageReceived());
        if (m_scope) {
            m_scope->setTotal(m_receiver->imageSize());
            m_scope->progress(m_receiver->imageReceived());
        }
    }
    if (step.refused) {
        end(Outcome::BadHeader, true);
        return;
    }
    for (const capture::NetPicture& p : step.pictures) {
        picture(p);
        // A picture can end the capture (Single, or an empty Single file), so the rest of this
        // read is dropped.
        if (!m_running)
            return;
    }
    // Silence counts only once a picture has begun: before that the reader may be waiting
    // for a code to read.
    if (m_receiver->pictureUnderWay())
        m_gap.start();
    else
        m_gap.stop();
}

void TcpCapture::picture(const capture::NetPicture& p)
{
    if (!m_request.multi) {
        if (p.file.isEmpty()) {
            end(Outcome::Incomplete, false);
            return;
        }
        const int v = m_request.viewer;
        const capture::PictureHeader& h = p.header;
        // The viewer's stores are filled before showCaptured reads them.
        m_state.ImageInfo[size_t(v)] = ImageGeometry{h.width, h.height, h.bits, int32_t(h.fileSize)};
        m_state.ImageBytes[size_t(v)] = p.file;
        m_state.CaptureBuffer = p.file;
        m_host.showCaptured(v, m_request.sizeOption);
        end(Outcome::Complete, false);
        return;
    }
    if (!p.result.isEmpty() && showResult) {
        showResult(StreamDecoder::decodeWhole(p.result, CodePage::forSystem(m_state.settings.JapaneseSystem)));
    }
    if (!p.file.isEmpty()) {
        const capture::PictureHeader& h = p.header;
        m_state.CaptureBuffer = p.file;
        m_state.ImageInfo[3] = ImageGeometry{h.width, h.height, h.bits, int32_t(h.fileSize)};
        // The counter is raised before the path is made: counter 41 saves as 42; without a chosen
        // folder the file goes to the temporary folder.
        m_state.MultiCounter += 1;
        QString folder = m_host.saveFolder();
        if (folder.isEmpty())
            folder = QDir::tempPath();
        const QString path = SerialCapture::MultiFilePath(folder, m_state.MultiCounter);
        m_host.multiPictureCounted();
        QFile::remove(path);
        m_host.saveMultiPicture(path);
        ++m_saved;
    }
    if (m_request.finTx) {
        // Low delay is set before the short FIN so it is not held back; end() turns it off.
        if (m_socket)
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        write({QStringLiteral("FIN")});
    }
    // The status moves on to the next file's name and progress restarts at 0 for the next picture.
    m_host.showCaptureStatus(SerialCapture::CapturingStatus(true, m_state.MultiCounter + 1));
    if (m_scope)
        m_scope->progress(0);
}

void TcpCapture::onCancel()
{
    if (!m_running)
        return;
    // A Multi series waiting for its next picture has no transfer to cancel.
    end(Outcome::Cancelled, m_receiver && m_receiver->pictureUnderWay());
}

void TcpCapture::onGap()
{
    if (m_running)
        end(Outcome::TimedOut, true);
}

void TcpCapture::onDisconnected()
{
    if (m_running)
        end(Outcome::ReaderClosed, false);
}

void TcpCapture::end(Outcome outcome, bool sendCan)
{
    // Cleared first so events raised during the teardown are ignored.
    m_running = false;
    m_gap.stop();
    disconnect(m_lost);
    if (sendCan && m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(QByteArray(1, capture::kCan));
    // MODE=0 is sent after any CAN, whatever the outcome.
    write({QStringLiteral("MODE=0")});
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 0);
    if (!m_request.multi && outcome != Outcome::Complete)
        m_host.clearSizeLabel(m_request.viewer);
    // Say how it ended; a Multi series would otherwise keep showing the next file's name.
    if (outcome != Outcome::Complete)
        m_host.showCaptureStatus(capture::OutcomeText(outcome));
    m_receiver.reset();
    m_state.TransferAbort = true;
    m_claim.release();
    if (m_scope) {
        m_scope->finish();
        m_scope.reset();
    }
    // A Multi series the user stopped after saving pictures ended as asked.
    emit finished(outcome, capture::OutcomeText(outcome));
}
