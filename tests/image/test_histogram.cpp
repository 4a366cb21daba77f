/*
 * Tests the greyscale measuring code against 8-bit palette BMP files that GreyBmp builds in
 * memory. It covers header reading, grey levels of palette entries, scan profiles with averaging
 * apertures, area histograms and their derived figures, the percentage and text helpers, and
 * palette repainting. Each test builds a file with make() and passes it through ReadGreyPicture to
 * ScanProfile or AreaHistogram via the two local helpers, so every measurement starts from the
 * file's own bytes. A last test checks area statistics against ImageMagick's reading of the same
 * file, and is skipped when its convert tool is absent.
 */
#include "greybmp.h"
#include "image/histogram.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// Reads the header afresh on every call and hands ScanProfile both the parsed picture and the raw
// bytes it describes; the refusal test expects an invalid picture to yield an empty profile.
std::vector<int> Profile(const QByteArray& file, ScanMode mode, int x, int y, Aperture a)
{
    return ScanProfile(ReadGreyPicture(file), file, mode, x, y, a);
}

// Same pattern for a rectangle, which may reach outside the picture; the tests below expect only
// the part inside to be counted.
AreaStats Area(const QByteArray& file, int left, int top, int width, int height)
{
    return AreaHistogram(ReadGreyPicture(file), file, left, top, width, height);
}

} // namespace

TEST(GreyLevel, WeightsAndRounding)
{
    // The expected values fit red, green and blue weights of 0.2989, 0.5866 and 0.1145, e.g. 255 ×
    // 0.2989 = 76.22, with results rounded half to even.
    const struct {
        int r, g, b, grey;
    } cases[] = {
        {255, 0, 0, 76},      // 76.22
        {0, 255, 0, 150},     // 149.59
        {0, 0, 255, 29},      // 29.19
        {255, 255, 255, 255}, // the weights add up to one exactly
        {0, 208, 144, 138},   // 138.5: halves go to the even neighbour
        {1, 209, 145, 140},   // 139.5
        {100, 50, 200, 82},   // 29.891 + 29.3305 + 22.896 = 82.1175
    };
    for (const auto& c : cases)
        EXPECT_EQ(GreyLevel(c.r, c.g, c.b), c.grey) << c.r << "," << c.g << "," << c.b;
    // Because the weights add up to exactly one, any grey entry v,v,v maps back to v; ASSERT stops
    // at the first failure instead of reporting up to 256 of them.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(GreyLevel(v, v, v), v) << "a grey palette entry measures as its own value";
}

TEST(GreyPictureHeader, OffsetsComeFromTheFileItself)
{
    // The default GreyBmp has a 40-byte info header and 256 entries, which puts the palette at 14
    // + 40 = 54 and the pixels at 54 + 256 × 4 = 1078.
    GreyBmp reader;
    GreyBmp odd;
    odd.infoSize = 124;    // a V5 header
    odd.paletteCount = 16; // and a short palette
    // The index is (x + y) % 16 and entry i is grey level 17 i, so on the 8×4 picture the largest
    // index, 10 at (7,3), gives level 170.
    odd.pixel = [](int x, int y) { return uint8_t((x + y) % 16); };
    odd.palette = [](int i) { return uint32_t(i * 17) * 0x010101; };
    const struct {
        const char* name;
        GreyBmp bmp;
        qsizetype palette;
        int count;
        qsizetype pixels;
    } cases[] = {
        {"reader's layout", reader, 54, 256, 1078},
        {"large header, short palette", odd, 138, 16, 14 + 124 + 64},
    };
    // Both offsets must be read from the file: 14 + 124 = 138 for the palette, and 138 + 16 × 4 =
    // 202 for the pixels.
    for (const auto& c : cases) {
        const QByteArray file = c.bmp.make();
        const GreyPicture p = ReadGreyPicture(file);
        ASSERT_TRUE(p.valid) << c.name << ": " << p.error.toStdString();
        EXPECT_EQ(p.paletteOffset, c.palette) << c.name;
        EXPECT_EQ(p.paletteCount, c.count) << c.name;
        EXPECT_EQ(p.pixelOffset, c.pixels) << c.name;
    }
    // The odd file measures by its own palette (index i is level 17 i), wherever it sits.
    const QByteArray file = odd.make();
    const AreaStats a = Area(file, 0, 0, odd.width, odd.height);
    // Only (0,0) has index 0, while (1,0) and (0,1) have index 1, so bins 0 and 17 hold one and
    // two pixels.
    EXPECT_EQ(a.bins[0], 1u);
    EXPECT_EQ(a.bins[17], 2u);
    EXPECT_EQ(a.max, 170) << "index 10 at (7,3)";
    EXPECT_EQ(a.counted, 32u);
}

TEST(GreyPictureHeader, TopDownHeightIsTakenWithItsSign)
{
    GreyBmp b;
    b.width = 6;
    b.height = 3;
    b.topDown = true;
    // A top-down file stores its height as a negative number; the reader must report 3 and record
    // the storing order in topDown.
    const GreyPicture p = ReadGreyPicture(b.make());
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.height, 3) << "not 65536 - 3";
    EXPECT_TRUE(p.topDown);

    // The same picture stored either way measures the same, away from the row ends (where a
    // neighbour is the adjacent stored row, which differs with the storing order).
    GreyBmp up = b;
    up.topDown = false;
    // A 1×1 aperture reads no neighbour, so whole rows agree; for wider apertures only columns 2
    // and 3 of the six are compared, where even a 5×5 stays within x 0..5.
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(Profile(b.make(), ScanMode::Horizontal, 0, y, Aperture::A1x1),
                  Profile(up.make(), ScanMode::Horizontal, 0, y, Aperture::A1x1));
        for (Aperture a : {Aperture::A3x3, Aperture::A5x5}) {
            const auto down = Profile(b.make(), ScanMode::Horizontal, 0, y, a);
            const auto stored = Profile(up.make(), ScanMode::Horizontal, 0, y, a);
            EXPECT_EQ(std::vector<int>(down.begin() + 2, down.begin() + 4),
                      std::vector<int>(stored.begin() + 2, stored.begin() + 4));
        }
    }
    // At column 2 every horizontal neighbour stays inside the six columns, so the whole vertical
    // profile must match, end rows included.
    EXPECT_EQ(Profile(b.make(), ScanMode::Vertical, 2, 0, Aperture::A3x5),
              Profile(up.make(), ScanMode::Vertical, 2, 0, Aperture::A3x5));
}

TEST(GreyPictureHeader, FilesThatCannotBeMeasuredAreRefused)
{
    GreyBmp ok;
    const QByteArray good = ok.make();
    // Each broken file overwrites bytes of a valid one at a fixed BMP header offset, or cuts it
    // short; the case name says which rule it breaks.
    auto with = [&](int at, QByteArray bytes) {
        QByteArray f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"24 bits", with(28, QByteArray("\x18\x00", 2))},
        {"run-length compressed", with(30, QByteArray("\x01\x00\x00\x00", 4))},
        {"pixels inside the palette", with(10, QByteArray("\x40\x00\x00\x00", 4))},
        {"pixels past the end", with(10, QByteArray("\x00\x00\x01\x00", 4))},
        {"no signature", with(0, "XX")},
        {"zero width", with(18, QByteArray(4, '\0'))},
        {"header only", good.left(40)},
    };
    // A refused file must carry an error text and give nothing downstream: an empty profile even
    // for the widest aperture, and no counted pixels.
    for (const auto& c : cases) {
        const GreyPicture p = ReadGreyPicture(c.file);
        EXPECT_FALSE(p.valid) << c.name;
        EXPECT_FALSE(p.error.isEmpty()) << c.name;
        EXPECT_TRUE(Profile(c.file, ScanMode::Horizontal, 0, 0, Aperture::A5x5).empty()) << c.name;
        EXPECT_EQ(Area(c.file, 0, 0, 8, 4).counted, 0u) << c.name;
    }
}

TEST(ScanProfile, HorizontalRowRunsOverTheStoredRowPaddingIncluded)
{
    GreyBmp b;
    // 750 columns pad each stored row to 752 bytes, a multiple of four; padding 222 can be told
    // apart from the pixel values, which stay below 251.
    b.width = 750;
    b.height = 3;
    b.pixel = [](int x, int y) { return uint8_t((x + 7 * y) % 251); };
    b.padding = 222;
    const QByteArray file = b.make();
    // A horizontal profile returns every stored byte of the row, so its last two entries are the
    // padding bytes.
    const std::vector<int> row = Profile(file, ScanMode::Horizontal, 0, 1, Aperture::A1x1);
    ASSERT_EQ(row.size(), 752u);
    for (int x = 0; x < 750; ++x)
        ASSERT_EQ(row[x], (x + 7) % 251) << x;
    EXPECT_EQ(row[750], 222);
    EXPECT_EQ(row[751], 222);

    // A vertical profile gives one entry per picture row, (5 + 7y) % 251 for y = 0..2, and no
    // padding.
    const std::vector<int> column = Profile(file, ScanMode::Vertical, 5, 0, Aperture::A1x1);
    EXPECT_EQ(column, (std::vector<int>{5, 12, 19}));
}

TEST(ScanProfile, ApertureMeansAndTheirSampleCounts)
{
    // One bright pixel in a dark field; the mean tells how many samples saw it and how often.
    GreyBmp b;
    b.width = 12;
    b.height = 12;
    // In a zero field each mean is 220 × weight / samples, so the expected values reveal the
    // aperture sizes: 11 samples for 3×3, 17 for 3×5 and 27 for 5×5, each two more than its cell
    // count. The 3×3 and 5×5 cases show the point one row off being counted twice.
    b.pixel = [](int x, int y) { return uint8_t(x == 6 && y == 5 ? 220 : 0); };
    const QByteArray file = b.make();
    // Reads the whole row at y and picks column x, so every case goes through the horizontal scan.
    auto at = [&](Aperture a, int x, int y) { return Profile(file, ScanMode::Horizontal, 0, y, a)[x]; };
    const struct {
        Aperture a;
        int x, y, mean;
    } cases[] = {
        {Aperture::A1x1, 6, 5, 220}, {Aperture::A3x3, 6, 5, 20}, // 220 / 11
        {Aperture::A3x3, 6, 6, 40},                              // above the point: counted twice, 440 / 11
        {Aperture::A3x3, 5, 5, 20},                              // beside it: once
        {Aperture::A3x5, 6, 7, 13},                              // two rows above, not doubled: 220 / 17 = 12.9
        {Aperture::A5x5, 4, 5, 8},                               // 220 / 27 = 8.15
        {Aperture::A5x5, 6, 4, 16},                              // 440 / 27 = 16.3
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(c.a, c.x, c.y), c.mean) << int(c.a) << " at " << c.x << "," << c.y;
}

TEST(ScanProfile, RowsBeyondThePictureAreLeftOutOfTheMean)
{
    // Top row 3x3: the row above is missing, so 7 samples remain, the pixel below twice.
    GreyBmp b;
    b.width = 8;
    b.height = 4;
    // Rows 0 and 1 hold 0 and 70 and the rest 200, so a sample taken from outside the picture or a
    // wrong weight for row 1 would move the mean off 40.
    b.pixel = [](int, int y) { return uint8_t(y == 0 ? 0 : (y == 1 ? 70 : 200)); };
    const QByteArray file = b.make();
    // (0·3 + 70·3 + 70) / 7 = 40
    EXPECT_EQ(Profile(file, ScanMode::Horizontal, 0, 0, Aperture::A3x3)[3], 40);
    // The vertical scan down column 3 starts at the same pixel and must give the same mean.
    EXPECT_EQ(Profile(file, ScanMode::Vertical, 3, 0, Aperture::A3x3)[0], 40);
}

TEST(ScanProfile, SamplesOutsideThePixelDataAreLeftOut)
{
    // Uniform picture of level 200 in a file that ends with its pixel data; palette entries
    // and bytes past the end would pull the means away from 200.
    GreyBmp b;
    // Stored bottom-up, row 5 comes right after the palette and row 0 last, so at columns 0, 1, 6
    // and 7 of these rows the wider apertures reach into the palette or past the file's end.
    b.width = 8; // no padding: the top row's last byte is the file's last byte
    b.height = 6;
    b.pixel = [](int, int) { return uint8_t(200); };
    const QByteArray file = b.make();
    QByteArray padded = file + QByteArray(64, char(0)); // what follows a file is not pixels
    // Both the exact file and one with 64 zero bytes appended must give 200, so samples are
    // bounded by the pixel data the header describes, not by the file's length.
    for (Aperture a : {Aperture::A3x3, Aperture::A3x5, Aperture::A5x5}) {
        for (const QByteArray& f : {file, padded}) {
            const auto top = Profile(f, ScanMode::Horizontal, 0, 0, a);
            const auto bottom = Profile(f, ScanMode::Horizontal, 0, 5, a);
            for (int x : {0, 1, 6, 7}) {
                EXPECT_EQ(top[x], 200) << "top row, column " << x << ", aperture " << int(a);
                EXPECT_EQ(bottom[x], 200) << "bottom row, column " << x << ", aperture " << int(a);
            }
        }
    }
}

TEST(ScanProfile, NeighboursAcrossTheRowEdgeComeFromTheAdjacentStoredRow)
{
    // Stored bottom-up: the byte before a row's first byte is the last byte of the row below.
    GreyBmp b;
    b.width = 4;
    b.height = 3;
    // With width 4 there is no padding, so the byte before a row's first pixel is exactly the
    // previous stored row's last pixel.
    b.pixel = [](int x, int y) { return uint8_t(y == 2 && x == 3 ? 90 : 0); };
    const QByteArray file = b.make();
    // Row 1, column 0, 3x3: the left neighbour in row 1 is (3, 2) = 90; the one in row 2 would
    // lie before the pixel data and is left out, so 90 / 10.
    EXPECT_EQ(Profile(file, ScanMode::Horizontal, 0, 1, Aperture::A3x3)[0], 9);
}

TEST(BandPercent, LimitsToTheBandThenScales)
{
    const struct {
        int mean, min, max, value;
    } cases[] = {
        {128, 0, 255, 50},                     // 50.196
        {10, 30, 200, 0},                      // below the band
        {250, 30, 200, 100},                   // above it
        {115, 30, 200, 50},  {31, 29, 33, 50}, // 2 of 4: exactly 50
        {35, 30, 41, 45},                      // 45.45
        {100, 100, 100, 0},                    // a band of one level
    };
    // The expected values follow (clamp(mean, min, max) − min) × 100 / (max − min), rounded: 85 ×
    // 100 / 170 = 50 for 115 in 30..200, and 5 × 100 / 11 = 45.45 for 35 in 30..41; a band of one
    // level must give 0.
    for (const auto& c : cases)
        EXPECT_EQ(BandPercent(c.mean, c.min, c.max), c.value) << c.mean << " in " << c.min << ".." << c.max;
}

TEST(AreaHistogram, CountsMinMaxContPcsAndAverage)
{
    GreyBmp b;
    b.width = 10;
    b.height = 4;
    // Left half 30, right half 200, except one pixel of 31.
    b.pixel = [](int x, int y) { return uint8_t(x == 0 && y == 0 ? 31 : (x < 5 ? 30 : 200)); };
    const QByteArray file = b.make();
    const AreaStats a = Area(file, 0, 0, 10, 4);
    EXPECT_EQ(a.counted, 40u);
    EXPECT_EQ(a.bins[30], 19u);
    EXPECT_EQ(a.bins[31], 1u);
    EXPECT_EQ(a.bins[200], 20u);
    // scale is the tallest bin, here 20 from bin 200, and bars give each bin as a percentage of
    // it: 19 / 20 = 95.
    EXPECT_EQ(a.scale, 20u);
    ASSERT_TRUE(a.bars.has_value());
    EXPECT_DOUBLE_EQ((*a.bars)[30], 95.0);
    EXPECT_DOUBLE_EQ((*a.bars)[31], 5.0);
    EXPECT_EQ(a.min, 30);
    EXPECT_EQ(a.max, 200);
    // cont is 100 × (max − min) / 255 = 66.67, cut by LeadingFour to 66.6 rather than rounded; pcs
    // is 100 × (max − min) / max = 170 / 200 = 85.
    EXPECT_EQ(a.cont, "66.6");
    ASSERT_TRUE(a.pcs.has_value());
    EXPECT_EQ(*a.pcs, "85");
    EXPECT_EQ(a.average, 115); // (19·30 + 31 + 20·200) / 40 = 115.025

    // A sub-rectangle, and one reaching past the picture: only what is inside counts.
    EXPECT_EQ(Area(file, 5, 1, 3, 2).counted, 6u);
    EXPECT_EQ(Area(file, 5, 1, 3, 2).min, 200);
    // Rectangles are clipped to the 10×4 picture: x 8..9 and y 2..3 leave 4 pixels, and from
    // (−3,−3) only (0,0) remains.
    EXPECT_EQ(Area(file, 8, 2, 100, 100).counted, 4u);
    EXPECT_EQ(Area(file, -3, -3, 4, 4).counted, 1u);
}

TEST(AreaHistogram, ExtremeAndEmptyAreas)
{
    GreyBmp b;
    // Alternating columns of 0 and 255 put 16 pixels in each end bin; with no other bin filled,
    // scale stays 0 and no bars are produced.
    b.pixel = [](int x, int) { return uint8_t(x % 2 ? 255 : 0); };
    const AreaStats ends = Area(b.make(), 0, 0, 8, 4);
    EXPECT_EQ(ends.scale, 0u) << "bins 0 and 255 do not set the scale";
    EXPECT_FALSE(ends.bars.has_value());
    EXPECT_EQ(ends.min, 0);
    EXPECT_EQ(ends.max, 255);
    EXPECT_EQ(ends.average, 128) << "127.5 goes to the even neighbour";

    b.pixel = [](int, int) { return uint8_t(0); };
    const AreaStats black = Area(b.make(), 0, 0, 8, 4);
    EXPECT_EQ(black.min, 0);
    EXPECT_EQ(black.max, 0);
    EXPECT_EQ(black.cont, "0");
    EXPECT_FALSE(black.pcs.has_value()) << "PCS divides by Max";

    // A rectangle wholly outside the 8×4 picture is clipped to nothing; for that empty count the
    // expected figures are min 0, max 255 and average 0.
    const AreaStats none = Area(b.make(), 20, 20, 5, 5);
    EXPECT_EQ(none.counted, 0u);
    EXPECT_EQ(none.min, 0);
    EXPECT_EQ(none.max, 255);
    EXPECT_EQ(none.average, 0);
}

TEST(AreaHistogram, ColourPaletteIsMeasuredByItsGreyLevels)
{
    GreyBmp b;
    b.palette = [](int i) { return i == 1 ? 0xFF0000u : (i == 2 ? 0x0000FFu : 0x00D090u); };
    // Over 8 columns, x % 3 gives index 0 at x = 0, 3, 6 and index 1 at x = 1, 4, 7, 12 pixels
    // each over 4 rows, and index 2 at x = 2, 5, 8 pixels; each index counts at its entry's grey
    // level.
    b.pixel = [](int x, int) { return uint8_t(x % 3); };
    const AreaStats a = Area(b.make(), 0, 0, 8, 4);
    EXPECT_EQ(a.bins[76], 12u) << "red";
    EXPECT_EQ(a.bins[29], 8u) << "blue";
    EXPECT_EQ(a.bins[138], 12u) << "0,208,144";
}

TEST(LeadingFour, DecimalPointWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // German formatting uses a decimal comma in both the C locale and QLocale, so these checks
    // fail if LeadingFour follows either; the previous C locale is saved first and restored at the
    // end.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    // 66.67 becomes 66.6 and 0.392 becomes 0.39: four characters are kept without rounding, and
    // whole numbers carry no decimal point.
    EXPECT_EQ(LeadingFour(100.0 * 170 / 255), "66.6");
    EXPECT_EQ(LeadingFour(100.0 * 1 / 255), "0.39");
    EXPECT_EQ(LeadingFour(85.0), "85");
    EXPECT_EQ(LeadingFour(100.0), "100");
    EXPECT_EQ(LeadingFour(0.0), "0");
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(PaintBand, RedBelowBlueAboveOthersUnchanged)
{
    GreyBmp b;
    // A 108-byte info header moves the palette to 14 + 108 = 122, so PaintBand has to locate it
    // through the header.
    b.infoSize = 108;
    const QByteArray file = b.make();
    // Entries below the lower bound 30 take one colour and those above 200 the other; entries
    // 30..200 keep their original bytes, compared at offset 4 × i.
    const QByteArray painted = PaintBand(file, 200, 30);
    ASSERT_EQ(painted.size(), file.size());
    const int pal = 14 + 108;
    auto entry = [&](int i) { return painted.mid(pal + 4 * i, 3); };
    EXPECT_EQ(entry(0), QByteArray("\x00\x00\xff", 3));
    EXPECT_EQ(entry(29), QByteArray("\x00\x00\xff", 3));
    EXPECT_EQ(entry(30), file.mid(pal + 120, 3));
    EXPECT_EQ(entry(200), file.mid(pal + 800, 3));
    EXPECT_EQ(entry(201), QByteArray("\xff\x00\x00", 3));
    EXPECT_EQ(painted.left(pal), file.left(pal));
    EXPECT_EQ(painted.mid(b.pixelOffset()), file.mid(b.pixelOffset())) << "pixels are never touched";
    // A band of 0..255 leaves no entry outside it, so the file must come back byte for byte.
    EXPECT_EQ(PaintBand(file, 255, 0), file);
}

// ImageMagick reads the same file independently; its histogram, extremes and mean of the
// same rectangle must agree with ours.
void CompareWithImageMagick(const GreyBmp& b, const QRect& area)
{
    // Fixed path to the convert tool; the calling test skips when it is absent.
    const QString convert = QStringLiteral("/usr/bin/convert");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("grey.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray file = b.make();
    f.write(file);
    f.close();

    const AreaStats ours = Area(file, area.x(), area.y(), area.width(), area.height());
    // The crop geometry is width x height + x offset + y offset; +repage then drops the crop's
    // offset so the output describes just the cut.
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());

    // The %c histogram prints one line per colour, a count followed by the colour in parentheses;
    // the regex takes the count and the first three channel values.
    QProcess hist;
    hist.start(convert, {path, QStringLiteral("-crop"), crop, QStringLiteral("+repage"), QStringLiteral("-format"),
                         QStringLiteral("%c"), QStringLiteral("histogram:info:-")});
    ASSERT_TRUE(hist.waitForFinished(30000));
    ASSERT_EQ(hist.exitCode(), 0) << hist.readAllStandardError().toStdString();
    std::array<uint64_t, 256> theirs{};
    const QRegularExpression line(QStringLiteral(R"(^\s*(\d+):\s*\((\d+),(\d+),(\d+)\))"));
    for (const QByteArray& l : hist.readAllStandardOutput().split('\n')) {
        const auto m = line.match(QString::fromLatin1(l));
        if (!m.hasMatch())
            continue;
        // A grey picture must give equal first and second channels, so the first serves as the
        // level, and counts for one level on several lines are summed.
        ASSERT_EQ(m.captured(2), m.captured(3));
        theirs[m.captured(2).toInt()] += m.captured(1).toULongLong();
    }
    // All 256 bins must match, which also checks that no padding byte or wrongly ordered row
    // entered the crop.
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(ours.bins[k], theirs[k]) << "level " << k;

    QProcess stats;
    stats.start(convert, {path, QStringLiteral("-crop"), crop, QStringLiteral("+repage"), QStringLiteral("-format"),
                          QStringLiteral("%[min] %[max] %[mean]"), QStringLiteral("info:-")});
    ASSERT_TRUE(stats.waitForFinished(30000));
    // The format string prints min, max and mean separated by single spaces.
    const QStringList v = QString::fromLatin1(stats.readAllStandardOutput()).split(' ');
    ASSERT_EQ(v.size(), 3);
    // ImageMagick reports in its quantum range: 257 per 8-bit level at 16 bits.
    const double quantum = 257.0;
    EXPECT_EQ(ours.min, qRound(v[0].toDouble() / quantum));
    EXPECT_EQ(ours.max, qRound(v[1].toDouble() / quantum));
    // ours.average is rounded to a whole level, so a difference of up to 0.5 from the exact mean
    // is accepted.
    EXPECT_NEAR(ours.average, v[2].toDouble() / quantum, 0.5);
}

TEST(AreaHistogram, AgreesWithImageMagick)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/convert")))
        GTEST_SKIP() << "ImageMagick is not installed (scripts/setup installs it)";
    GreyBmp b;
    b.width = 750; // rows padded by two bytes
    b.height = 61;
    // A fixed seed keeps the picture the same on every run.
    QRandomGenerator rng(1234);
    std::vector<uint8_t> pixels(size_t(b.width) * b.height);
    // rng.bounded(120) gives 0..119 and b.height − y gives 1..61, so levels lie in 13..192 and
    // never reach the padding's 255.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) // darker towards the bottom, so a wrong row order shows
            pixels[size_t(y) * b.width + x] = uint8_t(12 + rng.bounded(120) + (b.height - y));
    b.pixel = [&](int x, int y) { return pixels[size_t(y) * b.width + x]; };
    b.padding = 255; // would show up as a maximum of 255 if padding were counted
    // The whole picture, an interior block, and one ending exactly at the right and bottom edges
    // (700 + 50 = 750, 50 + 11 = 61).
    const QRect areas[] = {{0, 0, 750, 61}, {100, 3, 200, 17}, {700, 50, 50, 11}};
    // Each rectangle is checked in both storing orders, so ImageMagick's own handling of a
    // negative height cross-checks ours.
    for (bool topDown : {false, true}) {
        b.topDown = topDown;
        for (const QRect& a : areas) {
            SCOPED_TRACE(testing::Message() << (topDown ? "top-down " : "bottom-up ") << a.x() << "," << a.y() << " "
                                            << a.width() << "x" << a.height());
            CompareWithImageMagick(b, a);
        }
    }
}
