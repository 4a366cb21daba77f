#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <functional>
#include <vector>

// 8-bit BMP files with a chosen palette and pixels, for the grey-level measurements. The
// header can be made larger and the palette shorter than the reader's own pictures, which
// always have a 40-byte header and 256 entries.
struct GreyBmp {
    int width = 8;
    int height = 4;
    bool topDown = false;
    int infoSize = 40;
    int paletteCount = 256;     // entries written; 256 is stored as 0 when asked
    bool zeroMeansFull = false; // write biClrUsed 0 for a full palette
    std::function<uint32_t(int)> palette = [](int i) { return uint32_t(i) * 0x010101; }; // 0xRRGGBB
    std::function<uint8_t(int, int)> pixel = [](int x, int y) { return uint8_t(x + 10 * y); };
    uint8_t padding = 0; // value of the row padding bytes

    int stride() const { return (width + 3) & ~3; }
    int pixelOffset() const { return 14 + infoSize + 4 * paletteCount; }

    QByteArray make() const
    {
        const int size = pixelOffset() + stride() * height;
        QByteArray b(size, '\0');
        auto put16 = [&](int at, uint16_t v) { qToLittleEndian(v, b.data() + at); };
        auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, b.data() + at); };
        b[0] = 'B';
        b[1] = 'M';
        put32(2, uint32_t(size));
        put32(10, uint32_t(pixelOffset()));
        put32(14, uint32_t(infoSize));
        put32(18, uint32_t(width));
        put32(22, uint32_t(topDown ? -height : height));
        put16(26, 1);
        put16(28, 8);
        put32(34, uint32_t(stride() * height));
        put32(46, zeroMeansFull && paletteCount == 256 ? 0 : uint32_t(paletteCount));
        for (int i = 0; i < paletteCount; ++i) {
            const uint32_t rgb = palette(i);
            char* e = b.data() + 14 + infoSize + 4 * i;
            e[0] = char(rgb & 0xff);
            e[1] = char((rgb >> 8) & 0xff);
            e[2] = char((rgb >> 16) & 0xff);
        }
        for (int y = 0; y < height; ++y) {
            const int stored = topDown ? y : height - 1 - y;
            char* row = b.data() + pixelOffset() + stored * stride();
            for (int x = 0; x < stride(); ++x)
                row[x] = char(x < width ? pixel(x, y) : padding);
        }
        return b;
    }
};
