/*
 * Tests BMP header reading, in-memory decoding, the picture stores and file writing. BmpMaker
 * builds files with known header fields and pixel values, so results from ReadBmpFields and
 * BytesToPicture can be compared with what was put in. PictureStore gets its prompts from
 * MessageLog, which records messages instead of showing them. Tests can then check which store was
 * written and which failures were reported. Write failures are forced with a missing directory or
 * a lowered file size limit.
 */
#include "app/appstate.h"
#include "app/filehelpers.h"
#include "bmpmaker.h"
#include "image/bitmapfile.h"
#include "image/capturereceivers.h"
#include "image/picturestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Stands in for dialogs: chooseFile returns an empty name, and message records the text and
// answers Ok, so nothing blocks and each message can be counted.
struct MessageLog {
    QStringList texts;
    BitmapPrompts prompts()
    {
        BitmapPrompts p;
        p.chooseFile = [](const BitmapPrompts::FileRequest&) { return QString(); };
        p.message = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            texts << text;
            return QMessageBox::Ok;
        };
        return p;
    }
};

} // namespace

struct HeaderCase {
    int width, height, bits;
    bool topDown;
};

class BmpHeaderFields : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BmpHeaderFields, ReadsSizeWidthPositiveHeightAndBits)
{
    const HeaderCase c = GetParam();
    const QByteArray bmp = BmpMaker::Make(c.width, c.height, c.bits, c.topDown);
    // Only the header bytes are passed, so the fields come from the header alone. Height is
    // reported as positive even for top-down files, whose stored height is negative.
    const BmpFields f = ReadBmpFields(bmp.left(kBmpHeaderBytes));
    EXPECT_TRUE(f.signature);
    EXPECT_EQ(f.fileSize, uint32_t(bmp.size()));
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.bits, c.bits);
}

// Sizes above 65535 show that width and height are read as full 32-bit fields.
INSTANTIATE_TEST_SUITE_P(Pictures, BmpHeaderFields,
                         ::testing::Values(HeaderCase{33, 17, 8, false}, HeaderCase{33, 17, 8, true},
                                           HeaderCase{160, 128, 24, false}, HeaderCase{160, 128, 24, true},
                                           HeaderCase{1280, 1024, 8, true}, HeaderCase{1, 1, 24, false},
                                           // beyond 16 bits
                                           HeaderCase{1, 40000, 8, false}, HeaderCase{1, 40000, 8, true},
                                           HeaderCase{70000, 1, 8, false}));

TEST(BmpHeader, ShortOrForeignBytesReadAsZero)
{
    const BmpFields none = ReadBmpFields(QByteArray());
    EXPECT_FALSE(none.signature);
    EXPECT_EQ(none.fileSize, 0u);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    // The PNG signature fails the "BM" check.
    const BmpFields png = ReadBmpFields(QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(png.signature);
}

TEST(BmpHeader, WidthAndHeightAreTheWhole32BitFields)
{
    struct Case {
        uint32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    // 0x00010005 is 65541. 0xFFFFFE20 (−480) and 0xFFFF63C0 (−40000) are read as their magnitudes.
    // 0x80000000 is the lowest 32-bit value, whose magnitude does not fit, so 2147483647 is
    // expected.
    const Case cases[] = {
        {0x00010005, 0x00009C40, 65541, 40000},
        {5, 0xFFFFFE20, 5, 480},        // −480: top-down
        {5, 0xFFFF63C0, 5, 40000},      // −40000
        {5, 0x0000FE20, 5, 65056},      // top bit of the low half only: bottom-up
        {5, 0x80000000, 5, 2147483647}, // no positive counterpart: held, not wrapped
    };
    for (const Case& c : cases) {
        QByteArray b = BmpMaker::Make(4, 4, 24);
        BmpMaker::Put32(b, 18, c.width);
        BmpMaker::Put32(b, 22, c.height);
        b[28] = char(8);
        b[29] = char(1); // high byte of bits ignored
        const BmpFields f = ReadBmpFields(b);
        EXPECT_EQ(f.width, c.expectedWidth) << std::hex << c.width;
        EXPECT_EQ(f.height, c.expectedHeight) << std::hex << c.height;
        EXPECT_EQ(f.bits, 8);
    }
}

TEST(BytesToPicture, DecodesEightAndTwentyFourBitPicturesFromMemory)
{
    for (int bits : {8, 24}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            const QImage img = BytesToPicture(BmpMaker::Make(7, 5, bits, topDown, 10));
            ASSERT_FALSE(img.isNull());
            EXPECT_EQ(img.size(), QSize(7, 5));
            // Top row of the picture, whichever order the rows were stored in.
            const QRgb topLeft = img.pixel(0, 0);
            const QRgb bottomRight = img.pixel(6, 4);
            // With the grey palette, an 8-bit value v reads back as grey v. In 24-bit files
            // channel 0 is blue and channel 1 is green plus 40, e.g. Pixel(6, 4, 10) = 10 + 6 + 12
            // = 28, so green is 68.
            if (bits == 8) {
                EXPECT_EQ(qGray(topLeft), BmpMaker::Pixel(0, 0, 10));
                EXPECT_EQ(qGray(bottomRight), BmpMaker::Pixel(6, 4, 10));
            } else {
                EXPECT_EQ(qBlue(topLeft), BmpMaker::Pixel(0, 0, 10));
                EXPECT_EQ(qGreen(bottomRight), BmpMaker::Pixel(6, 4, 10) + 40);
            }
        }
    }
}

TEST(BytesToPicture, NothingForEmptyOrUndecodableBytes)
{
    EXPECT_TRUE(BytesToPicture(QByteArray()).isNull());
    EXPECT_TRUE(BytesToPicture(QByteArray("BM not a picture")).isNull());
}

TEST(BytesToPicture, PicturesOfTheSizeACaptureTakesInDecode)
{
    // 8-bit pictures of 48 MB and of nearly the largest file a capture takes in: far above
    // the image library's default decode limit, which counts 4 bytes a pixel.
    for (const QSize size : {QSize(8000, 6000), QSize(8192, 8000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QByteArray file = BmpMaker::Make(size.width(), size.height(), 8);
        ASSERT_LE(file.size(), capture::kMaxPictureBytes);
        const QImage img = BytesToPicture(file);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), size);
        // The top-right pixel is stored last in a bottom-up file, so this checks row order at full
        // size.
        EXPECT_EQ(qGray(img.pixel(size.width() - 1, 0)), BmpMaker::Pixel(size.width() - 1, 0, 0));
    }
}

TEST(PictureStores, ResetGivesEveryStoreOneByte)
{
    AppState s;
    ResetPictureStores(s);
    // After a reset the capture buffer and every ImageBytes entry hold exactly one byte.
    EXPECT_EQ(s.CaptureBuffer.size(), 1);
    for (const QByteArray& b : s.ImageBytes)
        EXPECT_EQ(b.size(), 1);
}

TEST(PictureFileWrite, ReplacesAnExistingFileCompletelyAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.BMP");
    // An existing, longer file shows that the write replaces it in full. The listing afterwards
    // shows that no temporary file remains.
    WriteRaw(path, QByteArray(5000, 'x'));
    const QByteArray bmp = BmpMaker::Make(9, 3, 8);
    ASSERT_TRUE(WriteFileBytes(path, bmp));
    EXPECT_EQ(ReadAll(path), bmp);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.BMP"});
}

TEST(PictureFileWrite, UncreatableFileIsReportedWithItsReason)
{
    QTemporaryDir dir;
    QString error;
    // The write fails with a non-empty reason and creates none of the missing directories.
    EXPECT_FALSE(WriteFileBytes(dir.filePath("no/such/dir/a.BMP"), "BM", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}

struct StoreCase {
    int index;
    int expectedStore; // -1: CaptureBuffer
};

class SaveDibChoosesTheStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SaveDibChoosesTheStore, ForViewerAndForChannel)
{
    AppState s;
    s.CaptureBuffer = "capture";
    for (int i = 0; i < 64; ++i)
        s.ImageBytes[i] = "store" + QByteArray::number(i);
    MessageLog log;
    PictureStore store(s, log.prompts());
    QTemporaryDir dir;
    const StoreCase c = GetParam();
    const auto expected = [&](int i) { return i < 0 ? s.CaptureBuffer : s.ImageBytes[i]; };

    // Viewers 0–2 have stores of their own; channels count from 1.
    const int viewerStore = (c.index >= 0 && c.index <= 2) ? c.index : -1;
    // Both save calls must succeed without showing any message.
    ASSERT_TRUE(store.fncSaveDIB(dir.filePath("v.bmp"), c.index));
    EXPECT_EQ(ReadAll(dir.filePath("v.bmp")), expected(viewerStore));
    ASSERT_TRUE(store.fncSaveDIBChannel(dir.filePath("c.bmp"), c.index));
    EXPECT_EQ(ReadAll(dir.filePath("c.bmp")), expected(c.expectedStore));
    EXPECT_TRUE(log.texts.isEmpty());
}

// fncSaveDIB maps viewers 0–2 to their own store and anything else to CaptureBuffer.
// fncSaveDIBChannel maps 1–64 to ImageBytes[index − 1], and 0, −1 and 65 to CaptureBuffer.
INSTANTIATE_TEST_SUITE_P(Indexes, SaveDibChoosesTheStore,
                         ::testing::Values(StoreCase{-1, -1}, StoreCase{0, -1}, StoreCase{1, 0}, StoreCase{2, 1},
                                           StoreCase{3, 2}, StoreCase{64, 63}, StoreCase{65, -1}));

TEST(SaveDib, EveryFailureIsShownTheUncreatableFileIncluded)
{
    AppState s;
    s.ImageBytes[0] = "BMdata";
    MessageLog log;
    PictureStore store(s, log.prompts());
    QTemporaryDir dir;
    // The missing directory makes the save fail with a single message naming the function,
    // followed by the reason.
    EXPECT_FALSE(store.fncSaveDIB(dir.filePath("missing/x.bmp"), 0));
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_TRUE(log.texts[0].startsWith("fncSaveDIB - ")) << log.texts[0].toStdString();
    EXPECT_GT(log.texts[0].size(), QString("fncSaveDIB - ").size()); // with the reason
    log.texts.clear();

    // A disk that fills up while writing: simulated with a file size limit. The message
    // appears, and the old file of that name is still whole.
    const QString path = dir.filePath("full.bmp");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("OLD");
    }
    s.ImageBytes[0] = QByteArray(64 * 1024, 'p');
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it makes
    // the write fail instead. A 4096-byte limit is below the 64 KB picture, so the save fails part
    // way through.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.fncSaveDIB(path, 0);
    // Limit and handler are restored straight after the call, so later assertions and tests run
    // without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_TRUE(log.texts[0].startsWith("fncSaveDIB - ")) << log.texts[0].toStdString();
    // The old file still holds "OLD", and no partial or temporary file is left beside it.
    EXPECT_EQ(ReadAll(path), "OLD");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"full.bmp"});
}
