#include "image/bitmapfile.h"

#include "app/appstate.h"

#include <QSaveFile>

namespace {

uint8_t ByteAt(QByteArrayView b, qsizetype i) { return i < b.size() ? static_cast<uint8_t>(b[i]) : 0; }
uint32_t Word16(QByteArrayView b, qsizetype i) { return ByteAt(b, i) | (uint32_t(ByteAt(b, i + 1)) << 8); }
uint32_t Word32(QByteArrayView b, qsizetype i) { return Word16(b, i) | (Word16(b, i + 2) << 16); }

} // namespace

BmpFields ReadBmpFields(QByteArrayView bytes)
{
    BmpFields f;
    f.signature = ByteAt(bytes, 0) == 'B' && ByteAt(bytes, 1) == 'M';
    f.fileSize = Word32(bytes, 2);
    f.width = static_cast<int32_t>(Word16(bytes, 18));
    const uint32_t v = Word16(bytes, 22);
    // A top-down picture stores a negative height; its low half v stands for 65536 − v rows.
    f.height = static_cast<int32_t>((ByteAt(bytes, 23) & 0x80) ? 65536 - v : v);
    f.bits = ByteAt(bytes, 28);
    return f;
}

QImage BytesToPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

void ResetPictureStores(AppState& state)
{
    state.CaptureBuffer = QByteArray(1, '\0');
    for (QByteArray& b : state.ImageBytes)
        b = QByteArray(1, '\0');
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, bool* created, QString* error)
{
    if (created)
        *created = false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (created)
        *created = true;
    if (f.write(bytes) != bytes.size()) {
        if (error)
            *error = f.errorString();
        return false;   // the temporary file goes with `f`; the target is untouched
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
