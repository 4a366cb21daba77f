#pragma once

// Grey-level measurements on 8-bit BMP files held in memory: profiles along a row or a column,
// the histogram of a rectangle, and the red/blue band painted into a copy of the palette.
// Nothing here knows about widgets; the histogram window only shows what these return.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Rounds to the nearest integer, halves to the even neighbour, as the reader's own tools
// round their measurements (std::lround would round halves away from zero).
int64_t RoundHalfEven(double v);

// 0.29891 R + 0.58661 G + 0.11448 B, rounded halves to even, at most 255.
int GreyLevel(int red, int green, int blue);

// Where an 8-bit picture's palette and pixels are, read from its own header rather than
// assumed at fixed offsets, so files with a larger header or a shorter palette measure right.
struct GreyPicture {
    bool valid = false;
    QString error; // why the file cannot be measured, when !valid
    int bits = 0;
    int width = 0;
    int height = 0;       // always positive
    bool topDown = false; // height stored negative
    int stride = 0;       // stored row length, a multiple of 4
    qsizetype paletteOffset = 0;
    int paletteCount = 0;
    qsizetype pixelOffset = 0;
    qsizetype pixelEnd = 0;          // end of the pixel data actually present in the file
    std::array<uint8_t, 256> grey{}; // grey level of each palette index (0 past the palette)

    // File offset of the byte at column `column` (0..stride − 1) of image row `row` (0 = top).
    qsizetype rowStart(int row) const
    {
        const int stored = topDown ? row : height - 1 - row;
        return pixelOffset + qsizetype(stride) * stored;
    }
};

// Reads the header of `file`. Only uncompressed 8-bit pictures come out valid; `bits` is
// filled whenever the header is there, so callers can tell "not 8 bits" from "no picture".
GreyPicture ReadGreyPicture(QByteArrayView file);

enum class Aperture { A1x1 = 0, A3x3 = 1, A3x5 = 2, A5x5 = 3 };
enum class ScanMode { Horizontal = 0, Vertical = 1, Area = 2 };

// Mean grey level of each point along the scan line: row y (stride points, the row's padding
// bytes included) or column x (height points), each the mean over the point's aperture.
// Samples are addressed by offset within the stored row as the reader's tools do, but a sample
// that falls above or below the picture, or outside the pixel data, is left out.
std::vector<int> ScanProfile(const GreyPicture& pic, QByteArrayView file, ScanMode mode, int x, int y,
                             Aperture aperture);

// A mean as a percentage of the Min–Max band, the mean first held inside the band. A band
// of one level (Max = Min) gives 0.
int BandPercent(int mean, int min, int max);

struct AreaStats {
    std::array<uint64_t, 256> bins{};
    uint64_t counted = 0;
    uint64_t scale = 0;                          // largest of bins 1..254
    std::optional<std::array<double, 256>> bars; // count × 100 / scale; none when scale is 0
    int min = 0;                                 // lowest level found, 0 when none
    int max = 255;                               // highest level found, 255 when none
    QString cont;                                // 100 (Max − Min) / 255, first four characters
    std::optional<QString> pcs;                  // 100 (Max − Min) / Max; none when Max is 0
    int average = 0;                             // rounded halves to even, 0 when nothing counted
};

// Histogram of the rectangle (left, top, width, height) in picture pixels; positions outside
// the picture are skipped.
AreaStats AreaHistogram(const GreyPicture& pic, QByteArrayView file, int left, int top, int width, int height);

// The first four characters of a number's decimal text, with "." whatever the locale:
// 66.666… → "66.6", 85 → "85".
QString LeadingFour(double value);

// A copy of `file` whose palette entries below `min` are pure red and above `max` pure blue.
// Files that cannot be measured come back unchanged.
QByteArray PaintBand(const QByteArray& file, int max, int min);
