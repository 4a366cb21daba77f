// The bitmap reader: the header fields the program labels and sizes pictures by, the header
// check every capture makes before it keeps a byte, and the decode that shows a picture.

#include "fuzzinput.h"
#include "image/bitmapfile.h"
#include "image/capturereceivers.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const BmpFields f = ReadBmpFields(bytes);
    FUZZ_CHECK(f.height >= 0, "the height is made positive");
    FUZZ_CHECK(f.bits >= 0 && f.bits <= 255, "bits per pixel is one byte");
    FUZZ_CHECK(f.signature == bytes.startsWith("BM"), "the signature is the first two bytes");

    capture::PictureHeader h;
    if (capture::ParsePictureHeader(bytes, h)) {
        FUZZ_CHECK(h.fileSize >= capture::kMinPictureBytes && h.fileSize <= capture::kMaxPictureBytes,
                   "an accepted header declares a size within the caps");
        FUZZ_CHECK(h.fileSize == qint64(f.fileSize) && h.width == f.width && h.height == f.height,
                   "the header check reads the same fields");
    }

    QString refusal;
    const QImage picture = BytesToPicture(bytes, &refusal);
    if (!picture.isNull()) {
        // The decode limit is counted at four bytes a pixel.
        FUZZ_CHECK(qint64(picture.width()) * picture.height() * 4 <= qint64(512) * 1024 * 1024,
                   "a decoded picture stays within the decode limit");
    }
    return 0;
}
