#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <cstdint>

struct PictureStores;

// The few BMP header fields the program reads. Pictures are never re-encoded: these only
// label and size what is kept byte for byte.
struct BmpFields {
    bool signature = false; // starts with "BM"
    uint32_t fileSize = 0;  // bytes 2–5
    int32_t width = 0;      // bytes 18–21
    int32_t height = 0;     // bytes 22–25, made positive for top-down pictures
    int32_t bits = 0;       // low byte of the bits per pixel
};

// Room for both headers and a 256-entry colour table: what a store gets before the size is known.
inline constexpr int kBmpHeaderBytes = 1079;

// Reads the fields from the start of a BMP file; missing bytes count as zero.
BmpFields ReadBmpFields(QByteArrayView bytes);

// Decodes the bytes of a picture file held in memory; a null image when they cannot be, with
// the reason in `refusal` when asked for. Pictures up to the largest file a capture takes in
// are decoded, whatever the image library would allow by default.
QImage BytesToPicture(const QByteArray& bytes, QString* refusal = nullptr);

// Every store at least one byte long, as at program start.
void ResetPictureStores(PictureStores& state);
