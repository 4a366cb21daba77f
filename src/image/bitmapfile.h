#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <cstdint>

struct AppState;

// The few BMP header fields the program reads. Pictures are never re-encoded: these only
// label and size what is kept byte for byte.
struct BmpFields {
    bool signature = false;   // starts with "BM"
    uint32_t fileSize = 0;    // bytes 2–5
    int32_t width = 0;        // low half of the 32-bit width
    int32_t height = 0;       // low half of the 32-bit height, made positive for top-down pictures
    int32_t bits = 0;         // low byte of the bits per pixel
};

// Room for both headers and a 256-entry colour table: what a store gets before the size is known.
inline constexpr int kBmpHeaderBytes = 1079;

// Reads the fields from the start of a BMP file; missing bytes count as zero.
BmpFields ReadBmpFields(QByteArrayView bytes);

// Decodes the bytes of a picture file held in memory; a null image when they cannot be.
QImage BytesToPicture(const QByteArray& bytes);

// Every store at least one byte long, as at program start.
void ResetPictureStores(AppState& state);

// Writes `bytes` as the whole content of `path` through a temporary file beside it that is
// renamed over the target only once complete, so the chosen name never holds half a picture
// and an old file survives a failed write. Returns false with `created` telling whether the
// temporary file could be made at all and `error` the reason.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, bool* created = nullptr, QString* error = nullptr);
