/*
 * Checks the functions behind the hex tool: the three checksums against fixed vectors, message
 * checks per mode, the tag-to-mode mapping, the 20-row dump layout, the capture stream helpers,
 * the stateful HexChecker and the failure log. Table-driven cases feed CheckMessage and DumpRows,
 * and the dump expectations are rebuilt independently from RowStarts so any size can be compared
 * row by row. HexChecker tests set the mode, fill the buffer and then call check, with a fixed
 * clock so log lines can be predicted.
 */
#include "app/appstate.h"
#include "app/programpaths.h"
#include "hextool/hexcheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using HexCheck::Mode;
using Kind = HexCheck::Result::Kind;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Byte i holds i modulo 256, so data past offset 0x100 repeats the pattern, yet each column within
// a row still differs.
QByteArray Sequence(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i);
    return b;
}

} // namespace

TEST(Checksums, KnownVectors)
{
    // 0x31C3 over "123456789" is the well-known check value of CRC-16/XMODEM.
    EXPECT_EQ(HexCheck::Crc16Xmodem("123456789"), 0x31C3);
    EXPECT_EQ(HexCheck::Crc16Xmodem("abc"), 0x9DD6);
    // An empty input and a single zero byte both give 0, which fits a register that starts at
    // zero.
    EXPECT_EQ(HexCheck::Crc16Xmodem(""), 0x0000);
    EXPECT_EQ(HexCheck::Crc16Xmodem(QByteArray(1, '\0')), 0x0000);
    EXPECT_EQ(HexCheck::Crc16Xmodem(Bytes({0xFF, 0xFF})), 0x1D0F);
    // LRC is the XOR of the bytes: 0x61 ^ 0x62 ^ 0x63 = 0x60.
    EXPECT_EQ(HexCheck::Lrc("abc"), 0x60);
    EXPECT_EQ(HexCheck::Lrc("ABC"), 0x40);
    // Only the low byte of the sum is kept: 0x61+0x62+0x63 = 0x126 gives 0x26, and 3 × 0xFF =
    // 0x2FD gives 0xFD.
    EXPECT_EQ(HexCheck::Sum128("abc"), 0x26);
    EXPECT_EQ(HexCheck::Sum128(QByteArray(3, char(0xFF))), 0xFD);
}

struct CheckCase {
    const char* name;
    Mode mode;
    QByteArray message;
    Kind kind;
    const char* added;
    const char* computed;
    const char* text;
};

class CheckMessage : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckMessage, ResultAndTexts)
{
    const CheckCase& c = GetParam();
    const HexCheck::Result r = HexCheck::CheckMessage(c.mode, c.message);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.added, QString::fromLatin1(c.added));
    EXPECT_EQ(r.computed, QString::fromLatin1(c.computed));
    EXPECT_EQ(r.text, QString::fromLatin1(c.text));
}

// Each message has one leading byte that the check skips and ends with the added value. LRC
// accepts 4 bytes but not 3, and CRC16 accepts 5 but not 4. None gives Off with empty texts even
// for a valid message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckMessage,
    ::testing::Values(
        CheckCase{"LrcAbc", Mode::Lrc, Bytes({0x02, 'a', 'b', 'c', 0x60}), Kind::Ok, "60", "60", "LRC(BCC) OK"},
        CheckCase{"LrcABC", Mode::Lrc, Bytes({0x02, 0x41, 0x42, 0x43, 0x40}), Kind::Ok, "40", "40", "LRC(BCC) OK"},
        CheckCase{"LrcNg", Mode::Lrc, Bytes({0x02, 0x41, 0x42, 0x43, 0x41}), Kind::Ng, "41", "40", "LRC(BCC) NG"},
        CheckCase{"LrcShortest", Mode::Lrc, Bytes({0x02, 0x0A, 0x0B, 0x01}), Kind::Ok, "01", "01", "LRC(BCC) OK"},
        CheckCase{"LrcTooShort", Mode::Lrc, Bytes({0x02, 0x41, 0x41}), Kind::TooShort, "", "", ""},
        CheckCase{"SumAbc", Mode::Sum128, Bytes({0x02, 'a', 'b', 'c', 0x26}), Kind::Ok, "26", "26", "SUM128 OK"},
        CheckCase{"SumNg", Mode::Sum128, Bytes({0x02, 'a', 'b', 'c', 0x0a}), Kind::Ng, "0A", "26", "SUM128 NG"},
        CheckCase{"SumEmpty", Mode::Sum128, QByteArray(), Kind::TooShort, "", "", ""},
        CheckCase{"CrcAbc", Mode::Crc16, Bytes({0x02, 'a', 'b', 'c', 0x9D, 0xD6}), Kind::Ok, "9DD6", "9DD6",
                  "CRC16 OK"},
        CheckCase{"CrcSwapped", Mode::Crc16, Bytes({0x02, 'a', 'b', 'c', 0xD6, 0x9D}), Kind::Ng, "D69D", "9DD6",
                  "CRC16 NG"},
        CheckCase{"CrcShortest", Mode::Crc16, Bytes({0x02, 0x00, 0x00, 0x00, 0x00}), Kind::Ok, "0000", "0000",
                  "CRC16 OK"},
        CheckCase{"CrcTooShort", Mode::Crc16, Bytes({0x02, 'a', 0x00, 0x00}), Kind::TooShort, "", "", ""},
        CheckCase{"None", Mode::None, Bytes({0x02, 'a', 'b', 'c', 0x60}), Kind::Off, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckMode, TagTextGivesTheMode)
{
    EXPECT_EQ(HexCheck::ModeFromTag(""), Mode::None);
    EXPECT_EQ(HexCheck::ModeFromTag("0"), Mode::None);
    // Only "6", "7" and "8" pick a mode; an empty tag or any other number gives None.
    EXPECT_EQ(HexCheck::ModeFromTag("5"), Mode::None);
    EXPECT_EQ(HexCheck::ModeFromTag("6"), Mode::Lrc);
    EXPECT_EQ(HexCheck::ModeFromTag("7"), Mode::Sum128);
    EXPECT_EQ(HexCheck::ModeFromTag("8"), Mode::Crc16);
}

// Expected first-byte offsets of the 20 rows; -1 for the ":" rows.
std::vector<qint64> RowStarts(qsizetype n)
{
    std::vector<qint64> starts;
    // Below 304 bytes, rows simply step by 16. From 304 on, rows 0–8 show the head, rows 9 and 10
    // are ":" markers, and rows 11–19 show the last 144 bytes (9 rows × 16); for n = 400 the tail
    // starts at 256.
    if (n < 304) {
        for (int r = 0; r < 20; ++r)
            starts.push_back(16 * r);
    } else {
        for (int r = 0; r < 9; ++r)
            starts.push_back(16 * r);
        starts.push_back(-1);
        starts.push_back(-1);
        for (int k = 0; k < 9; ++k)
            starts.push_back(n - 144 + 16 * k);
    }
    return starts;
}

class DumpLayout : public ::testing::TestWithParam<int> {};

TEST_P(DumpLayout, RowsFollowTheHeadAndTailRule)
{
    const int n = GetParam();
    const QByteArray data = Sequence(n);
    const auto rows = HexCheck::DumpRows(data);
    const auto starts = RowStarts(n);
    for (int r = 0; r < 20; ++r) {
        SCOPED_TRACE(testing::Message() << "n " << n << " row " << r);
        const auto& row = rows[r];
        if (starts[r] < 0) {
            EXPECT_EQ(row.address, ":");
            EXPECT_EQ(row.hex, "");
            EXPECT_EQ(row.ascii, "");
            continue;
        }
        EXPECT_EQ(row.address, QString("%1").arg(starts[r], 8, 16, QChar('0')).toUpper());
        // 16 bytes at two hex digits each plus the colon after the eighth make 33 characters.
        ASSERT_EQ(row.hex.size(), 33);
        EXPECT_EQ(row.hex[16], ':');
        QString hex, ascii;
        for (int i = 0; i < 16; ++i) {
            const qint64 at = starts[r] + i;
            if (at < n) {
                const auto b = static_cast<unsigned char>(data[at]);
                hex += QString("%1").arg(b, 2, 16, QChar('0')).toUpper();
                ascii += (b >= 0x20 && b <= 0x7E) ? QChar(b) : QChar('*');
            } else {
                // Past the end of the data the hex text is padded with two spaces per byte, while
                // the ASCII text just stops.
                hex += "  ";
            }
            if (i == 7)
                hex += ':';
        }
        EXPECT_EQ(row.hex, hex);
        EXPECT_EQ(row.ascii, ascii);
    }
}

// The sizes sit on both sides of the 144-byte tail length and the 304-byte switch to head and
// tail, plus an empty and a large stream.
INSTANTIATE_TEST_SUITE_P(Sizes, DumpLayout, ::testing::Values(0, 1, 143, 144, 303, 304, 400, 100000));

TEST(DumpLayout, FourHundredBytesShowHeadColonsAndTail)
{
    const auto rows = HexCheck::DumpRows(Sequence(400));
    EXPECT_EQ(rows[0].address, "00000000");
    EXPECT_EQ(rows[8].address, "00000080");
    EXPECT_EQ(rows[8].hex, "8081828384858687:88898A8B8C8D8E8F");
    EXPECT_EQ(rows[9].address, ":");
    EXPECT_EQ(rows[10].address, ":");
    EXPECT_EQ(rows[11].address, "00000100");
    EXPECT_EQ(rows[11].hex, "0001020304050607:08090A0B0C0D0E0F"); // offset 0x100 holds byte 0x00 again
    EXPECT_EQ(rows[19].address, "00000180");
    EXPECT_EQ(rows[19].ascii, "****************");
}

TEST(DumpLayout, ShortRowsAndControlBytes)
{
    // 0x0D and 0x7F fall outside the printable range and show as "*"; "~" (0x7E) is the last
    // printable byte.
    const auto rows = HexCheck::DumpRows(QByteArray("A\rz~\x7f", 5));
    EXPECT_EQ(rows[0].hex, "410D7A7E7F      :                ");
    EXPECT_EQ(rows[0].ascii, "A*z~*");
    EXPECT_EQ(rows[1].address, "00000010");
    EXPECT_EQ(rows[1].ascii, "");
    // Row addresses run on to 0x130 even when the data ends in row 0.
    EXPECT_EQ(rows[19].address, "00000130");
}

TEST(CaptureStream, UpdateCopiesAndClearEmpties)
{
    AppState s;
    s.HexCaptureStream = "abc";
    // fncBUpdate returns the stream without consuming it; only fncBClear empties it.
    EXPECT_EQ(fncBUpdate(s), "abc");
    EXPECT_EQ(s.HexCaptureStream, "abc");
    fncBClear(s);
    EXPECT_TRUE(s.HexCaptureStream.isEmpty());
}

class Checker : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.logPath = dir.filePath("Veltrim.BCC");
        // A fixed clock makes the log timestamp reproducible, so expected lines can be built with
        // LogLine.
        c.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); };
    }
    void run(Mode m, const QByteArray& bytes)
    {
        c.setMode(m);
        c.buffer = bytes;
        c.check();
    }
    QTemporaryDir dir;
    HexChecker c;
};

// After one counted check, a 3-byte message too short for CRC16 shows "ERROR" in normal colour. It
// counts nothing and leaves the added and computed values from the earlier check.
TEST_F(Checker, EmptyStreamCountsNothingAndErrorOnlyAfterAFirstCount)
{
    run(Mode::Lrc, QByteArray());
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.resultText, "");
    EXPECT_EQ(c.len, "0");

    run(Mode::Lrc, Bytes({0x02, 0x41, 0x42, 0x43, 0x40}));
    EXPECT_EQ(c.resultText, "LRC(BCC) OK");
    EXPECT_EQ(c.resultColour, HexChecker::Colour::Blue);
    EXPECT_EQ(c.charAdd, "40");
    EXPECT_EQ(c.charCalc, "40");
    EXPECT_EQ(c.total, 1);
    EXPECT_EQ(c.ok, 1);

    run(Mode::Crc16, Bytes({0x02, 0x41, 0x42}));
    EXPECT_EQ(c.resultText, "ERROR");
    EXPECT_EQ(c.resultColour, HexChecker::Colour::Normal);
    EXPECT_EQ(c.total, 1);
    EXPECT_EQ(c.len, "3");
    EXPECT_EQ(c.charAdd, "40"); // too little data changes only the result label
    EXPECT_EQ(c.charCalc, "40");
}

TEST_F(Checker, FailureFillsTheLastFailureFieldsAndTheLog)
{
    {
        // The log is seeded first so the test shows that failures are appended after existing
        // text.
        QFile f(c.logPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    run(Mode::Lrc, Bytes({0x02, 0x41, 0x42, 0x43, 0x41}));
    EXPECT_EQ(c.resultText, "LRC(BCC) NG");
    EXPECT_EQ(c.resultColour, HexChecker::Colour::Red);
    EXPECT_TRUE(c.lastFailureShown);
    EXPECT_EQ(c.lastAdd, "41");
    EXPECT_EQ(c.lastCalc, "40");
    EXPECT_EQ(c.lastLen, "5");
    EXPECT_EQ(c.ng, 1);
    {
        QFile f(c.logPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "earlier\r\n"); // log switch off: nothing appended
    }

    // With logging on, only the NG check writes a line. Counters add up across modes: three
    // checks, one OK and two NG.
    c.logEnabled = true;
    run(Mode::Crc16, Bytes({0x02, 'a', 'b', 'c', 0xD6, 0x9D}));
    run(Mode::Crc16, Bytes({0x02, 'a', 'b', 'c', 0x9D, 0xD6})); // OK: no line
    QFile f(c.logPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Length 6 is the whole message, including the leading byte and both CRC bytes.
    const QByteArray expected = "earlier\r\n" + HexCheck::LogLine(c.clock(), 6, "D69D", "9DD6");
    EXPECT_EQ(f.readAll(), expected);
    EXPECT_EQ(c.total, 3);
    EXPECT_EQ(c.ok, 1);
    EXPECT_EQ(c.ng, 2);
}

TEST_F(Checker, ClearKeepsCountersAndResetEmptiesThem)
{
    run(Mode::Sum128, Bytes({0x02, 'a', 'b', 'c', 0x26}));
    // Clear resets the buffer and the shown texts but keeps the counts; only resetCounters zeroes
    // them.
    c.clear();
    EXPECT_TRUE(c.buffer.isEmpty());
    EXPECT_EQ(c.len, "0");
    EXPECT_EQ(c.resultText, "");
    EXPECT_EQ(c.charAdd, "");
    EXPECT_EQ(c.total, 1);
    c.resetCounters();
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.ok, 0);
}

TEST(FailureLog, LineLayout)
{
    const QDateTime when(QDate(2024, 12, 31), QTime(23, 59, 58));
    // The date follows the system locale's short format, so it is compared through QLocale rather
    // than as fixed text. Three tabs separate the date and time, the length, the added value and
    // the computed value.
    const QString line = QString::fromLocal8Bit(HexCheck::LogLine(when, 5, "41", "40"));
    const QLocale loc = QLocale::system();
    EXPECT_TRUE(line.startsWith(loc.toString(when.date(), QLocale::ShortFormat))) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\tLength = 5\t41\t40\r\n")) << line.toStdString();
    EXPECT_EQ(line.count('\t'), 3);
    EXPECT_TRUE(line.contains("59")) << line.toStdString();
}

TEST(FailureLog, NamedAfterTheExecutableInTheProgramFolder)
{
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".BCC";
    EXPECT_EQ(HexCheck::DefaultLogPath(), ProgramPaths::inProgramFolder(expected));
    // The test binary is named test_hextool, so the log name follows the running executable.
    EXPECT_TRUE(HexCheck::DefaultLogPath().endsWith("/test_hextool.BCC"));
}

TEST(FailureLog, UnwritableLogIsIgnored)
{
    QTemporaryDir dir;
    // For a log in a missing directory the call returns without creating the file or any
    // directory.
    HexCheck::AppendLog(dir.filePath("no/such/dir/x.BCC"), "line\r\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no/such/dir/x.BCC")));
}
