#pragma once

#include "filecontent.h"

#include <QFile>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

// Builds uncompressed BMP files the way a reader sends them: 14-byte file header, 40-byte
// information header, a 256-entry grey palette for 8-bit pictures, rows padded to 4 bytes.
// Pixel (x, y) of the picture (y = 0 at the top) gets the value seed + x + 3y (each channel
// offset for 24-bit), so tests can tell rows apart.
namespace BmpMaker {

inline void Put16(QByteArray& b, int at, uint16_t v) { qToLittleEndian(v, b.data() + at); }
inline void Put32(QByteArray& b, int at, uint32_t v) { qToLittleEndian(v, b.data() + at); }

inline uint8_t Pixel(int x, int y, int seed) { return static_cast<uint8_t>(seed + x + 3 * y); }

inline QByteArray Make(int width, int height, int bits, bool topDown = false, int seed = 0)
{
    const int bytesPerPixel = bits / 8;
    const int stride = (width * bytesPerPixel + 3) & ~3;
    const int palette = bits == 8 ? 256 * 4 : 0;
    const int offset = 14 + 40 + palette;
    const int size = offset + stride * height;
    QByteArray b(size, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(size));
    Put32(b, 10, uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(topDown ? -height : height));
    Put16(b, 26, 1);
    Put16(b, 28, uint16_t(bits));
    Put32(b, 34, uint32_t(stride * height));
    if (bits == 8) {
        Put32(b, 46, 256);
        for (int i = 0; i < 256; ++i)
            Put32(b, 54 + 4 * i, uint32_t(i * 0x010101));
    }
    for (int y = 0; y < height; ++y) {
        const int storedRow = topDown ? y : height - 1 - y;
        char* row = b.data() + offset + storedRow * stride;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c)
                row[x * bytesPerPixel + c] = char(Pixel(x, y, seed) + 40 * c);
    }
    return b;
}

} // namespace BmpMaker
