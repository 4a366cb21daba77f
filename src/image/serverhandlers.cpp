/*
 * Keeps one slot per server connection in a hash keyed by the connection, made when the server
 * reports it opened and dropped when it closes, so each reader's partial data stays apart. For the
 * image server, each read is fed to that slot's stream receiver: result texts are decoded and
 * shown, complete pictures are saved under the next MultiCounter number with their result as a
 * .TXT beside them and answered FIN when asked, and a refusal closes the connection. For the
 * barcode server, text is decoded through the slot's decoder, then either collected or shown, and
 * ACKs follow the terminators counted across reads.
 */
#include "image/serverhandlers.h"

#include "app/appstate.h"
#include "app/commandframe.h"
#include "app/filehelpers.h"
#include "network/readerserver.h"
#include "image/serialcapture.h"

#include <QFile>

ImageServerHandler::ImageServerHandler(AppState& state, ServerHost& host, QObject* parent)
    : QObject(parent), m_state(state), m_host(host)
{}

ImageServerHandler::~ImageServerHandler() = default;

void ImageServerHandler::attach(ReaderServer* server)
{
    connect(server, &ReaderServer::connectionOpened, this, &ImageServerHandler::opened);
    connect(server, &ReaderServer::received, this, &ImageServerHandler::received);
    connect(server, &ReaderServer::connectionClosed, this, &ImageServerHandler::closed);
}

void ImageServerHandler::opened(ServerConnection* c) { m_slots.insert(c, std::make_shared<Slot>()); }

void ImageServerHandler::closed(ServerConnection* c)
{
    // A partial picture goes with its connection.
    m_slots.remove(c);
}

void ImageServerHandler::received(ServerConnection* c)
{
    auto it = m_slots.find(c);
    if (it == m_slots.end()) {
        // A connection without a slot has its bytes dropped, so its buffer never grows.
        c->buffer().clear();
        return;
    }
    // Held by the slot's owner for the whole call: saving a picture may run other events.
    const std::shared_ptr<Slot> slot = it.value();
    // The buffer is emptied as it is taken, so each byte reaches the receiver once.
    const QByteArray bytes = std::exchange(c->buffer(), {});
    const capture::NetStep step = slot->receiver.feed(bytes);
    for (const QByteArray& r : step.results)
        m_host.showServerText(c->remoteIp(), resultText(r));
    for (const capture::NetPicture& p : step.pictures)
        savePicture(c, p);
    // Results and pictures that came in the same read are handled before the connection is closed.
    if (step.refused) {
        ++m_refused;
        c->close();
    }
}

QString ImageServerHandler::resultText(const QByteArray& bytes) const
{
    return StreamDecoder::decodeWhole(bytes, CodePage::forSystem(m_state.settings.JapaneseSystem));
}

void ImageServerHandler::savePicture(ServerConnection* c, const capture::NetPicture& picture)
{
    const QString folder = m_host.saveFolder();
    if (!folder.isEmpty()) {
        // The number is taken only by a picture that is really on disk; the reader gets no
        // FIN for one that is not, so it can tell.
        const QString path = SerialCapture::MultiFilePath(folder, m_state.MultiCounter + 1);
        QString error;
        if (!WriteFileBytes(path, picture.file, &error)) {
            m_host.pictureNotSaved(QStringLiteral("fncSaveDIB - ") + error);
            return;
        }
        m_state.MultiCounter += 1;
        m_host.pictureCounted();
        // "000042.BMP" becomes "000042.TXT"; the old text file is removed first, so a picture
        // without a result keeps no text from an earlier picture of that number.
        const QString text = path.left(path.size() - 3) + QStringLiteral("TXT");
        QFile::remove(text);
        if (!picture.result.isEmpty())
            WriteFileBytes(text, picture.result);
        emit pictureSaved(path);
    }
    // Reached for a picture that was saved and for one only shown without a folder; both count and
    // both may be answered FIN.
    ++m_pictures;
    m_host.showServerPicture(picture.file, picture.header);
    if (m_host.finTx())
        c->write(FrameCommand(m_state, QByteArrayLiteral("FIN")));
}

BarcodeServerHandler::BarcodeServerHandler(AppState& state, ServerHost& host, QObject* parent)
    : QObject(parent), m_state(state), m_host(host)
{}

BarcodeServerHandler::~BarcodeServerHandler() = default;

void BarcodeServerHandler::attach(ReaderServer* server)
{
    connect(server, &ReaderServer::connectionOpened, this,
            [this](ServerConnection* c) { m_slots.insert(c, std::make_shared<Slot>()); });
    connect(server, &ReaderServer::received, this, &BarcodeServerHandler::received);
    connect(server, &ReaderServer::connectionClosed, this, [this](ServerConnection* c) { m_slots.remove(c); });
}

// Example with terminator "\r\n": tail empty, bytes "A\r\nB\r" gives one match and keeps "\r"; the
// next bytes "\nC" make "\r\nC", one more match.
int BarcodeServerHandler::CountTerminators(QByteArray& tail, const QByteArray& bytes, const QByteArray& terminator)
{
    if (terminator.isEmpty()) {
        tail.clear();
        return 0;
    }
    const QByteArray all = tail + bytes;
    int count = 0;
    qsizetype from = 0;
    for (qsizetype at; (at = all.indexOf(terminator, from)) >= 0; from = at + terminator.size())
        ++count;
    // Keep what could be the start of a terminator that the next read completes.
    const qsizetype keep = std::min<qsizetype>(terminator.size() - 1, all.size() - from);
    tail = all.right(keep);
    return count;
}

void BarcodeServerHandler::received(ServerConnection* c)
{
    auto it = m_slots.find(c);
    // Taken before the slot check so even an unknown connection's buffer is emptied.
    const QByteArray bytes = std::exchange(c->buffer(), {});
    if (it == m_slots.end())
        return;
    const std::shared_ptr<Slot> slot = it.value();
    const QString text = slot->decoder.decode(bytes, CodePage::forSystem(m_state.settings.JapaneseSystem));
    // While ReplyCapture is 1, text is only collected: nothing is shown and no ACK goes out.
    if (m_state.ReplyCapture == 1) {
        m_state.CapturedReplies += text;
        return;
    }
    if (!text.isEmpty())
        m_host.showServerText(c->remoteIp(), text);
    if (!m_state.settings.AckEnabled)
        return;
    // Terminators are counted on the raw bytes, not on the decoded text.
    const int acks = CountTerminators(slot->tail, bytes, m_state.TerminatorText);
    if (acks > 0) {
        // One 0x06 byte per terminator, all in a single write.
        c->write(QByteArray(acks, '\x06'));
        m_host.ackSent();
    }
}
