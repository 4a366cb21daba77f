#include "image/bitmapfile.h"

#include "app/appstate.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
    f.width = static_cast<int32_t>(Word32(bytes, 18));
    // A top-down picture stores its height negative. The one value whose magnitude has no
    // positive int32 is no real picture; it is held at the largest height instead of wrapping.
    const int64_t h = static_cast<int32_t>(Word32(bytes, 22));
    f.height = static_cast<int32_t>(std::min<int64_t>(std::llabs(h), INT32_MAX));
    f.bits = ByteAt(bytes, 28);
    return f;
}

QImage BytesToPicture(const QByteArray& bytes, QString* refusal)
{
    // The image library refuses pictures above 128 MB decoded, counted at 4 bytes a pixel:
    // an 8-bit picture of 48 MB on disk already. The captures take files up to 64 MiB, which
    // decode to at most 256 MiB counted that way; leave room above for the odd 4-bit file.
    constexpr int kDecodeLimitMb = 512;
    const int limit = QImageReader::allocationLimit();
    if (limit != 0 && limit < kDecodeLimitMb)
        QImageReader::setAllocationLimit(kDecodeLimitMb);
    if (bytes.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("no picture data");
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage picture = reader.read();
    if (picture.isNull() && refusal)
        *refusal = reader.errorString();
    return picture;
}

void ResetPictureStores(PictureStores& state)
{
    state.CaptureBuffer = QByteArray(1, '\0');
    for (QByteArray& b : state.ImageBytes)
        b = QByteArray(1, '\0');
}
