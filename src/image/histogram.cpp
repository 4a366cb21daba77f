/*
 * Parses the header of an uncompressed 8-bit BMP held in memory into a GreyPicture, then measures
 * its pixels through that description. ReadGreyPicture must run first, and its result must be
 * passed with the same bytes to ScanProfile and AreaHistogram. Each pixel byte is a palette index,
 * turned into a grey level by the grey table filled from the palette. Header reads go through
 * ByteAt, so a file cut short reads zeros instead of running past its end. Pixel reads stay
 * between pixelOffset and pixelEnd.
 */
#include "image/histogram.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Indices out of range, negative ones included, read as 0.
uint8_t ByteAt(QByteArrayView b, qsizetype i) { return i >= 0 && i < b.size() ? static_cast<uint8_t>(b[i]) : 0; }
// Little-endian, as BMP header fields are stored.
uint32_t Word16(QByteArrayView b, qsizetype i) { return ByteAt(b, i) | (uint32_t(ByteAt(b, i + 1)) << 8); }
uint32_t Word32(QByteArrayView b, qsizetype i) { return Word16(b, i) | (Word16(b, i + 2) << 16); }

// The largest picture side taken in; beyond this a header is corrupt rather than a picture.
constexpr int64_t kMaxSide = 1 << 16;

struct Offset {
    int dx;
    int dy;
};

// Columns × rows around the point; every aperture but 1x1 counts the pixels directly above and
// below the point twice, as the reader's measuring tools do.
std::vector<Offset> ApertureSamples(Aperture a)
{
    int halfW = 0;
    int halfH = 0;
    switch (a) {
    case Aperture::A1x1: return {{0, 0}};
    case Aperture::A3x3:
        halfW = 1;
        halfH = 1;
        break;
    case Aperture::A3x5:
        halfW = 1;
        halfH = 2;
        break;
    case Aperture::A5x5:
        halfW = 2;
        halfH = 2;
        break;
    }
    std::vector<Offset> s;
    for (int dy = -halfH; dy <= halfH; ++dy)
        for (int dx = -halfW; dx <= halfW; ++dx)
            s.push_back({dx, dy});
    // A 3x3 aperture gives 9 offsets plus this repeated pair, 11 in all; 3x5 gives 17 and 5x5
    // gives 27. The 1x1 case returns before the pair is added.
    s.push_back({0, -1});
    s.push_back({0, 1});
    return s;
}

} // namespace

int64_t RoundHalfEven(double v)
{
    return static_cast<int64_t>(std::nearbyint(v)); // default rounding mode: to nearest, ties to even
}

int GreyLevel(int red, int green, int blue)
{
    // Whole numbers in units of 1/100000, so a result of exactly .5 is seen as such and goes
    // to the even neighbour instead of wherever binary fractions would put it.
    const int64_t n = 29891LL * red + 58661LL * green + 11448LL * blue;
    // Example: equal red, green and blue of v give n = 100000 v, because the weights add up to
    // 100000, so the grey is v itself with r = 0.
    int64_t q = n / 100000;
    const int64_t r = n % 100000;
    if (r > 50000 || (r == 50000 && (q % 2) == 1))
        ++q;
    // The cap only takes effect for inputs above 255.
    return static_cast<int>(std::min<int64_t>(q, 255));
}

GreyPicture ReadGreyPicture(QByteArrayView file)
{
    GreyPicture p;
    // 54 bytes is the 14-byte file header plus the 40-byte info header whose fields are read
    // below.
    if (file.size() < 54 || ByteAt(file, 0) != 'B' || ByteAt(file, 1) != 'M') {
        p.error = QStringLiteral("not a BMP file");
        return p;
    }
    const uint32_t infoSize = Word32(file, 14);
    // Read before any check can fail, so bits is reported even for a picture that is refused
    // below.
    p.bits = Word16(file, 28);
    // Width and height are signed 32-bit fields; a negative height marks rows stored top to
    // bottom.
    const int64_t width = static_cast<int32_t>(Word32(file, 18));
    const int64_t height = static_cast<int32_t>(Word32(file, 22));
    if (infoSize < 40) {
        p.error = QStringLiteral("unsupported BMP header");
        return p;
    }
    if (p.bits != 8) {
        p.error = QStringLiteral("not an 8-bit picture");
        return p;
    }
    // Offset 30 is the compression field; only 0, no compression, is measured.
    if (Word32(file, 30) != 0) {
        p.error = QStringLiteral("compressed pictures are not measured");
        return p;
    }
    if (width <= 0 || width > kMaxSide || height == 0 || std::llabs(height) > kMaxSide) {
        p.error = QStringLiteral("picture size out of range");
        return p;
    }
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(std::llabs(height));
    p.topDown = height < 0;
    // Rows are padded to a multiple of 4 bytes: width 5 gives stride 8.
    p.stride = (p.width + 3) & ~3;

    // The palette follows the info header, whose own size may exceed 40.
    p.paletteOffset = 14 + qsizetype(infoSize);
    const uint32_t used = Word32(file, 46);
    // A colours-used field of 0, or one above what 8 bits can index, means the full 256 entries.
    p.paletteCount = used == 0 || used > 256 ? 256 : static_cast<int>(used);
    p.pixelOffset = Word32(file, 10);
    // The pixels must start after the palette and inside the file. This also keeps every palette
    // entry read below inside the file.
    if (p.pixelOffset < p.paletteOffset + 4 * p.paletteCount || p.pixelOffset >= file.size()) {
        p.error = QStringLiteral("pixel data offset out of range");
        return p;
    }
    // A file shorter than its rows leaves pixelEnd at the file end, so the missing rows are
    // skipped rather than read.
    p.pixelEnd = std::min<qsizetype>(file.size(), p.pixelOffset + qsizetype(p.stride) * p.height);
    for (int i = 0; i < p.paletteCount; ++i) {
        const qsizetype e = p.paletteOffset + 4 * i;
        // Palette entries are stored blue, green, red, reserved, hence the reversed offsets.
        p.grey[i] = static_cast<uint8_t>(GreyLevel(ByteAt(file, e + 2), ByteAt(file, e + 1), ByteAt(file, e)));
    }
    p.valid = true;
    return p;
}

std::vector<int> ScanProfile(const GreyPicture& pic, QByteArrayView file, ScanMode mode, int x, int y,
                             Aperture aperture)
{
    std::vector<int> out;
    // Area mode has no profile, and an invalid picture gives none either.
    if (!pic.valid || mode == ScanMode::Area)
        return out;
    const bool vertical = mode == ScanMode::Vertical;
    const int points = vertical ? pic.height : pic.stride;
    // Only the coordinate that picks the line is checked; the other is ignored. A column may lie
    // in the row padding, up to stride − 1.
    if ((vertical && (x < 0 || x >= pic.stride)) || (!vertical && (y < 0 || y >= pic.height)))
        return out;
    const std::vector<Offset> samples = ApertureSamples(aperture);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(file.data());
    out.reserve(points);
    for (int i = 0; i < points; ++i) {
        const int column = vertical ? x : i;
        const int row = vertical ? i : y;
        int64_t sum = 0;
        int count = 0;
        for (const Offset& s : samples) {
            const int r = row + s.dy;
            if (r < 0 || r >= pic.height)
                continue;
            // A neighbour left of column 0 or right of the stored row is the adjacent byte of the
            // neighbouring stored row; only what lies outside the pixel data is left out.
            const qsizetype at = pic.rowStart(r) + column + s.dx;
            if (at < pic.pixelOffset || at >= pic.pixelEnd)
                continue;
            sum += pic.grey[data[at]];
            ++count;
        }
        // The mean over the samples that were kept, halves to even; a point with none left gives
        // 0. With a 3x3 aperture inside the picture, the sum has 11 terms.
        out.push_back(count ? static_cast<int>(RoundHalfEven(double(sum) / count)) : 0);
    }
    return out;
}

int BandPercent(int mean, int min, int max)
{
    if (max <= min)
        return 0;
    // Example: mean 150 in the band 100–200 gives 50; mean 250 is first held at 200 and gives 100.
    const int limited = std::clamp(mean, min, max);
    return static_cast<int>(RoundHalfEven(double(limited - min) * 100.0 / double(max - min)));
}

QString LeadingFour(double value)
{
    // Fifteen significant digits, trailing zeros dropped: the shortest faithful decimal text
    // of a double as the reader's tools print it. std::to_chars ignores the locale.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return QString();
    std::string text(buf, end);
    // Fifteen digits of 62.745098… give "62.7450980392157", and the cut keeps "62.7". Text of
    // fewer than four characters, such as "0", is kept whole.
    return QString::fromLatin1(text.substr(0, 4));
}

AreaStats AreaHistogram(const GreyPicture& pic, QByteArrayView file, int left, int top, int width, int height)
{
    AreaStats a;
    if (!pic.valid)
        return a;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    // Summed in 64 bits so that a large left + width cannot overflow. The right edge stops at
    // width, so row padding is never counted. A rectangle wholly outside the picture leaves the
    // loops empty.
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t(left) + width, pic.width));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t(top) + height, pic.height));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(file.data());
    for (int y = y0; y < y1; ++y) {
        const qsizetype start = pic.rowStart(y);
        // Each row is further cut to the pixel data present in the file.
        const qsizetype from = std::max(start + x0, pic.pixelOffset);
        const qsizetype to = std::min(start + x1, pic.pixelEnd);
        for (qsizetype at = from; at < to; ++at)
            ++a.bins[pic.grey[data[at]]];
    }

    uint64_t weighted = 0;
    int lowest = -1;
    int highest = -1;
    for (int k = 0; k < 256; ++k) {
        const uint64_t c = a.bins[k];
        a.counted += c;
        weighted += uint64_t(k) * c;
        if (c) {
            if (lowest < 0)
                lowest = k;
            highest = k;
        }
        // Levels 0 and 255 are kept out of the scale, so bars of saturated pixels can rise above
        // 100 instead of flattening the rest.
        if (k >= 1 && k <= 254)
            a.scale = std::max(a.scale, c);
    }
    if (a.scale > 0) {
        std::array<double, 256> bars{};
        for (int k = 0; k < 256; ++k)
            bars[k] = double(a.bins[k]) * 100.0 / double(a.scale);
        a.bars = bars;
    }
    a.min = lowest < 0 ? 0 : lowest;
    a.max = highest < 0 ? 255 : highest;
    a.cont = LeadingFour(100.0 * (a.max - a.min) / 255.0);
    if (a.max != 0)
        a.pcs = LeadingFour(100.0 * (a.max - a.min) / a.max);
    if (a.counted)
        a.average = static_cast<int>(RoundHalfEven(double(weighted) / double(a.counted)));
    return a;
}

QByteArray PaintBand(const QByteArray& file, int max, int min)
{
    const GreyPicture pic = ReadGreyPicture(file);
    if (!pic.valid)
        return file;
    // Writing through data() detaches the copy, so the caller's bytes stay unchanged.
    QByteArray copy = file;
    char* d = copy.data();
    for (int i = 0; i < pic.paletteCount; ++i) {
        char* e = d + pic.paletteOffset + 4 * i;
        // Entries below min become red (blue 0, green 0, red 255) and entries above max become
        // blue; those in the band, and every reserved byte, keep their values. Example: min 50,
        // max 200 paints indices 0–49 red and 201–255 blue.
        if (i < min) {
            e[0] = 0;
            e[1] = 0;
            e[2] = char(255);
        } else if (i > max) {
            e[0] = char(255);
            e[1] = 0;
            e[2] = 0;
        }
    }
    return copy;
}
