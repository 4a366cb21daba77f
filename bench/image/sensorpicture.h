/*
 * Builds an in-memory 8-bit grey BMP for the benchmarks and the screenshot tool to load as if a
 * reader had sent it, so every run draws the same picture.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

// A 1280 × 1024 8-bit grey picture as the reader sends it: a matrix code of dark and light
// modules on a lit background that falls off towards the corners, with a little noise.
inline QByteArray SensorPicture(int width = 1280, int height = 1024)
{
    const int stride = (width + 3) & ~3;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 256 four-byte
    // palette entries.
    const int offset = 14 + 40 + 1024;
    QByteArray b(offset + stride * height, '\0');
    auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    qToLittleEndian(uint16_t(1), b.data() + 26);
    qToLittleEndian(uint16_t(8), b.data() + 28);
    put32(34, uint32_t(stride * height));
    for (int i = 0; i < 256; ++i)
        put32(54 + 4 * i, uint32_t(i) * 0x010101);
    uint32_t noise = 12345;
    const int cx = width / 2;
    const int cy = height / 2;
    const int module = height / 40;
    for (int y = 0; y < height; ++y) {
        // BMP stores rows bottom-up, so picture row y is written to stored row height - 1 - y.
        uint8_t* row = reinterpret_cast<uint8_t*>(b.data()) + offset + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const double dx = double(x - cx) / cx;
            const double dy = double(y - cy) / cy;
            // Brightness is 200 at the centre, 130 midway along an edge and 60 in a corner (dx² +
            // dy² = 2), plus noise from -4 to +4.
            int level = int(200 - 70 * (dx * dx + dy * dy)) + int((noise >> 16) % 9) - 4;
            // With module = 1024 / 40 = 25, the code is 24 modules of 25 pixels centred on the
            // picture, so mx and my run from 0 to 23 inside it.
            const int mx = (x - cx + 12 * module) / module;
            const int my = (y - cy + 12 * module) / module;
            if (mx >= 0 && mx < 24 && my >= 0 && my < 24) {
                const bool finder = mx == 0 || my == 23;
                const bool timing = (my == 0 && mx % 2 == 0) || (mx == 23 && my % 2 == 1);
                const bool data = ((mx * 7 + my * 13 + mx * my) % 5) < 2;
                if (finder || timing || (mx > 0 && my > 0 && mx < 23 && my < 23 && data))
                    level = 28 + int((noise >> 20) % 12);
            }
            row[x] = uint8_t(level < 0 ? 0 : (level > 255 ? 255 : level));
        }
    }
    return b;
}
