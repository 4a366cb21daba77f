/*
 * Checks that each received line is prefixed with the clock time at which its first byte arrived.
 * A LineStamper is fed by a StreamDecoder, so each piece is decoded in a code page before
 * stamping. The Stamped helper replays pieces with their arrival offsets and tells the stamper
 * whether the decoder still holds a partial character. That flag matters for double-byte code
 * pages, where a lead byte at the end of a piece yields no text yet.
 */
#include "app/codepage.h"
#include "link/linestamps.h"

#include <gtest/gtest.h>

namespace {

struct Piece {
    QByteArray bytes;
    int ms; // arrival: 10:20:30 plus this many milliseconds
};

// Piece offsets are added to a fixed base, so a piece at 7 ms stamps as 10:20:30.007.
QTime At(int ms) { return QTime(10, 20, 30).addMSecs(ms); }

// Bytes as the link delivers them: decoded in the stream's code page (a lead byte waits for
// its partner), then stamped.
QString Stamped(const std::vector<Piece>& pieces, const CodePage& page)
{
    LineStamper stamper;
    StreamDecoder decoder;
    QString out;
    for (const Piece& p : pieces) {
        const QString text = decoder.decode(p.bytes, page);
        // Passing whether the decoder holds a lead byte lets the stamper date a line from that
        // byte's arrival even though the piece produced no text for it yet.
        out += stamper.stamp(text, At(p.ms), !decoder.held().isEmpty());
    }
    return out;
}

} // namespace

TEST(LineStamps, EachLineGetsTheTimeOfItsFirstByte)
{
    const QString a = QStringLiteral("10:20:30.000 "), b = QStringLiteral("10:20:30.007 "),
                  c = QStringLiteral("10:20:30.250 ");
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        QString expected;
    };
    // A CR followed by LF in the next piece is still one line end: the LF joins the earlier line,
    // and the next stamp waits for the next real character. In the LF-alone case, B is dated 250
    // ms, its own arrival, not 7 ms when the LF came. LF then CR counts as two line ends.
    const Case cases[] = {
        {"lines in their own pieces", {{"OK\r", 0}, {"NG\r", 7}}, a + "OK\r" + b + "NG\r"},
        {"split inside lines", {{"O", 0}, {"K\rN", 7}, {"G\r", 250}}, a + "OK\r" + b + "NG\r"},
        {"several lines in one piece", {{"A\rB\rC", 0}}, a + "A\r" + a + "B\r" + a + "C"},
        {"CR LF in one piece", {{"A\r\nB\r\n", 0}}, a + "A\r\n" + a + "B\r\n"},
        {"CR LF split between pieces", {{"A\r", 0}, {"\nB\r", 7}, {"\n", 250}}, a + "A\r\n" + b + "B\r\n"},
        {"an LF alone later", {{"A\r", 0}, {"\n", 7}, {"B", 250}}, a + "A\r\n" + c + "B"},
        {"LF line ends", {{"A\nB\n", 0}}, a + "A\n" + a + "B\n"},
        {"LF CR is two line ends", {{"A\n\rB", 0}}, a + "A\n" + a + "\r" + a + "B"},
        {"empty lines", {{"\r\r", 0}}, a + "\r" + a + "\r"},
        {"nothing", {}, QString()},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Stamped(k.pieces, CodePage::forSystem(0)), k.expected) << k.name;
}

TEST(LineStamps, AShiftJisCharacterSplitBetweenPiecesIsNeverCut)
{
    const QString a = QStringLiteral("10:20:30.000 "), b = QStringLiteral("10:20:30.007 ");
    // "あい" is 82 A0 82 A2 in Shift-JIS.
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        QString expected;
    };
    // In the split case the second piece ends with a lead byte for the next line, and that line is
    // stamped at 7 ms, when the lead byte arrived, not at 9 ms when it completed. A lead byte held
    // inside a line already stamped does not restamp it: Z after it gets 7 ms as its own line.
    const Case cases[] = {
        {"whole", {{"\x82\xa0\x82\xa2\r", 0}}, a + QStringLiteral("あい\r")},
        {"lead byte alone first", {{"\x82", 0}, {"\xa0\x82\xa2\r", 7}}, a + QStringLiteral("あい\r")},
        {"split in the second character",
         {{"\x82\xa0\x82", 0}, {"\xa2\r\x82", 7}, {"\xa0", 9}},
         a + QStringLiteral("あい\r") + b + QStringLiteral("あ")},
        {"a line begun by a held lead byte", {{"X\r\x82", 0}, {"\xa2\r", 7}}, a + "X\r" + a + QStringLiteral("い\r")},
        {"a lead byte held inside a line",
         {{"\x82\xa0\x82", 0}, {"\xa2\rZ", 7}},
         a + QStringLiteral("あい\r") + b + "Z"},
    };
    // The same cases under CodePage::forSystem(1), the page whose output the expected Shift-JIS
    // strings match.
    for (const Case& k : cases)
        EXPECT_EQ(Stamped(k.pieces, CodePage::forSystem(1)), k.expected) << k.name;
}
