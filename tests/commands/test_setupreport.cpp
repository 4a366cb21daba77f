/*
 * Tests setupreport::Parse and ReplyComplete on setup-test replies, and SetupResultFetch, which
 * requests the report and gathers the captured reply. Parse reads CR-ended lines in three groups.
 * The first is the SHUTT=, AGC= and TESTIPN= settings. The second is TESTIPnn filter lines placed
 * into a 64-row grid. The third is the report lines between the markers, kept only when their ok
 * field is set, sorted by score and capped at 25. The fetch sends "?TESTIP" and turns ReplyCapture
 * on. It ends when the reply is complete, after silence, or on cancel. At that point it emits the
 * text and a completeness flag, turns capture off and clears the buffer.
 */
#include "app/appstate.h"
#include "commands/setupfetch.h"
#include "commands/setupreport.h"
#include "setuptest.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using setupreport::Parse;

namespace {

// Each line gets a bare CR, which is the line end Parse splits on.
QString Lines(std::initializer_list<const char*> lines)
{
    QString s;
    for (const char* l : lines)
        s += QString::fromLatin1(l) + u'\r';
    return s;
}

// The report lines sit between the start and END marker lines, the only place Parse reads result
// rows from.
QString Report(const QList<QByteArray>& lines)
{
    QString s = QStringLiteral("*** REPORT DATA ***\r");
    for (const QByteArray& l : lines)
        s += QString::fromLatin1(l) + u'\r';
    return s + QStringLiteral("********* END **********\r");
}

// Filters are fixed at {0,12,0,3,0} and the two trailing fields at 0x10 and 0x20, which the row
// cells later show as "16" and "32".
QByteArray Line(int ok, quint32 score, int gain = 120, int shutter = 2)
{
    const int filters[5] = {0, 12, 0, 3, 0};
    return SetupTestSim::ReportLine(gain, shutter, ok, filters, score, 0x10, 0x20);
}

} // namespace

struct SettingsCase {
    const char* name;
    QString reply;
    // nullopt means Parse left that field unset.
    std::optional<int> shutter;
    std::optional<QString> gain;
    std::optional<QString> checkCount;
};

class SetupSettingsLines : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SetupSettingsLines, FillOnlyWhatFits)
{
    const SettingsCase& c = GetParam();
    const setupreport::Result r = Parse(c.reply);
    EXPECT_EQ(r.shutter, c.shutter);
    EXPECT_EQ(r.gain, c.gain);
    EXPECT_EQ(r.checkCount, c.checkCount);
}

// Shutter 3 and 7 are taken, but 8 and 12 leave it unset. "x" and "abc" read as 0, the prefixes
// are case-sensitive, and surrounding spaces are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupSettingsLines,
    ::testing::Values(
        SettingsCase{"AllThree", Lines({"SHUTT=3", "AGC=180", "TESTIPN=48"}), 3, QString("180"), QString("48")},
        SettingsCase{"SpacesAroundLines", Lines({"  SHUTT=7  ", " AGC=5"}), 7, QString("5"), std::nullopt},
        SettingsCase{"ShutterPastTheList", Lines({"SHUTT=8", "SHUTT=12"}), std::nullopt, std::nullopt, std::nullopt},
        SettingsCase{"NotANumberIsZero", Lines({"SHUTT=x", "AGC=abc"}), 0, QString("0"), std::nullopt},
        SettingsCase{"LowerCaseIsNoPrefix", Lines({"shutt=3", "agc=1"}), std::nullopt, std::nullopt, std::nullopt},
        // CR LF: the LF starts the next line, which then matches nothing.
        SettingsCase{"CrLfHidesTheNextLine", QString("SHUTT=2\r\nAGC=5\r\nTESTIPN=9\r"), 2, std::nullopt, std::nullopt},
        SettingsCase{"UnfinishedLastLine", QString("SHUTT=2\rAGC=5"), 2, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct FilterCase {
    const char* name;
    QString reply;
    QList<int> rows;           // grid rows written
    QStringList firstRowCells; // cells of the first written row
};

class SetupFilterLines : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SetupFilterLines, RowsInsideTheGridOnly)
{
    const FilterCase& c = GetParam();
    const setupreport::Result r = Parse(c.reply);
    QList<int> rows;
    for (const auto& f : r.filters)
        rows << f.row;
    EXPECT_EQ(rows, c.rows);
    if (!r.filters.isEmpty()) {
        const auto& cells = r.filters.first().cells;
        // Zero fields become empty cells and the others lose their leading zero: "00 12 00 03 00"
        // becomes "", "12", "", "3", "".
        EXPECT_EQ(QStringList(cells.begin(), cells.end()), c.firstRowCells);
    }
}

// The two digits after TESTIP are a zero-based row, stored one-based. TESTIP05 fills row 6 and
// TESTIP63 fills row 64, while 64 and 99 fall outside the grid.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupFilterLines,
    ::testing::Values(FilterCase{"ZerosBlank", Lines({"TESTIP05 00 12 00 03 00"}), {6}, {"", "12", "", "3", ""}},
                      FilterCase{"FirstAndLastRow",
                                 Lines({"TESTIP00 01 02 03 04 05", "TESTIP63 00 00 00 00 09"}),
                                 {1, 64},
                                 {"1", "2", "3", "4", "5"}},
                      FilterCase{"PastTheGrid", Lines({"TESTIP64 01 01 01 01 01", "TESTIP99 01 01 01 01 01"}), {}, {}},
                      FilterCase{"CountAndModeAreNoRows", Lines({"TESTIPN=12", "TESTIPM=3"}), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupReport, RowsThatReadInAscendingScoreOrder)
{
    // 30 lines, 12 of them with reads, scores out of order.
    QList<QByteArray> lines;
    QList<quint32> expectedScores;
    for (int i = 0; i < 30; ++i) {
        // The top byte is (i*37)%30. Because 37 and 30 share no factor, this covers 0–29 once
        // each, so no two scores are equal; for example, i=1 gives 0x07000007.
        const quint32 score = quint32((i * 37) % 30) * 0x01000000u + 7;
        // ok is non-zero when i%5 is 0 or 3, that is for i = 0, 3, 5, 8, … 28, twelve lines in
        // all. Using i+1 keeps i=0's value non-zero.
        const int ok = i % 5 == 0 || i % 5 == 3 ? i + 1 : 0;
        lines << Line(ok, score);
        if (ok)
            expectedScores << score;
    }
    std::sort(expectedScores.begin(), expectedScores.end());
    const setupreport::Result r = Parse(Lines({"SHUTT=1"}) + Report(lines) + Lines({"Decode version = 1.05.00.00"}));
    ASSERT_EQ(r.rows.size(), 12);
    for (int i = 0; i < 12; ++i) {
        // A score is 8 upper-case hex digits, zero-padded.
        EXPECT_EQ(r.rows[i].score, QString::number(expectedScores[i], 16).toUpper().rightJustified(8, u'0'));
        EXPECT_NE(r.rows[i].ok, "0");
    }
    // The cells run: ok, gain, shutter, score, the two trailing values in decimal, then the five
    // filter cells.
    EXPECT_EQ(r.rows[0].cells(),
              QStringList({r.rows[0].ok, "120", "2", r.rows[0].score, "16", "32", "", "12", "", "3", ""}));
}

TEST(SetupReport, AtMostTwentyFiveRowsAndBlankOkSkipped)
{
    QList<QByteArray> lines;
    // Scores run from 40 down to 1. The 25 kept rows are therefore the lowest, 1 through 25
    // (0x19), in ascending order.
    for (int i = 0; i < 40; ++i)
        lines << Line(1, quint32(40 - i));
    QByteArray blank = Line(1, 0);
    // This blanks the five characters from offset 9. A score of 0 would sort first, so "00000001"
    // at the front shows the line was skipped.
    blank.replace(9, 5, "     ");
    lines << blank;
    const setupreport::Result r = Parse(Report(lines));
    ASSERT_EQ(r.rows.size(), 25);
    EXPECT_EQ(r.rows.first().score, "00000001");
    EXPECT_EQ(r.rows.last().score, "00000019");
}

TEST(SetupReport, SimulatorReplyParsesWhole)
{
    const setupreport::Result r = Parse(QString::fromLatin1(SetupTestSim::Reply()));
    EXPECT_EQ(r.shutter, 3);
    EXPECT_EQ(r.gain, QString("180"));
    EXPECT_EQ(r.checkCount, QString("48"));
    EXPECT_EQ(r.filters.size(), 6);
    EXPECT_EQ(r.rows.size(), 12);
    EXPECT_TRUE(setupreport::ReplyComplete(QString::fromLatin1(SetupTestSim::Reply())));
    EXPECT_FALSE(setupreport::ReplyComplete(QString::fromLatin1(SetupTestSim::Reply(false))));
}

struct EndCase {
    const char* name;
    QString tail;
    bool complete;
};

class SetupReplyEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SetupReplyEnd, VersionAndElevenCharacters)
{
    // A 100-character line before the tail shows that only the text after the version marker
    // decides.
    const QString head = QString(100, u'x') + u'\r';
    EXPECT_EQ(setupreport::ReplyComplete(head + GetParam().tail), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Table, SetupReplyEnd,
                         ::testing::Values(EndCase{"TenAndCr", "Decode version = 1.05.00.00\r", true},
                                           EndCase{"ElevenNoCr", "Decode version = ABCDEFGHIJK", true},
                                           EndCase{"OneShort", "Decode version = 1.05.00.00", false},
                                           EndCase{"OneMore", "Decode version = 1.05.00.00\r\n", false},
                                           EndCase{"NoVersion", "********* END **********\r", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetupFetch, EndsShortlyAfterTheVersionLine)
{
    ReplyCaptureState capture;
    QStringList sent;
    SetupResultFetch fetch(capture, [&](const QString& t) { sent << t; });
    QSignalSpy done(&fetch, &SetupResultFetch::finished);
    // start sends the request and turns capture on; a second start while running returns false.
    ASSERT_TRUE(fetch.start());
    EXPECT_EQ(sent, QStringList{"?TESTIP"});
    EXPECT_EQ(capture.ReplyCapture, 1);
    EXPECT_FALSE(fetch.start());
    const QString reply = QString::fromLatin1(SetupTestSim::Reply());
    // The reply arrives in two chunks, 200 characters and then the rest, each followed by
    // textCaptured.
    capture.CapturedReplies += reply.left(200);
    fetch.textCaptured();
    capture.CapturedReplies += reply.mid(200);
    fetch.textCaptured();
    ASSERT_TRUE(done.wait(5000));
    // finished carries the whole reply and true. Afterwards capture is off and the buffer is
    // empty.
    EXPECT_EQ(done.first().at(0).toString(), reply);
    EXPECT_TRUE(done.first().at(1).toBool());
    EXPECT_EQ(capture.ReplyCapture, 0);
    EXPECT_TRUE(capture.CapturedReplies.isEmpty());
    EXPECT_FALSE(fetch.running());
}

TEST(SetupFetch, SilenceEndsAFetchThatNeverCompletes)
{
    ReplyCaptureState capture;
    SetupResultFetch fetch(capture, [](const QString&) {});
    // With a 300 ms silence limit, an incomplete reply ends with the partial text and false.
    fetch.setSilenceMs(300);
    QSignalSpy done(&fetch, &SetupResultFetch::finished);
    fetch.start();
    capture.CapturedReplies += QStringLiteral("SHUTT=3\r");
    fetch.textCaptured();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.first().at(0).toString(), "SHUTT=3\r");
    EXPECT_FALSE(done.first().at(1).toBool());
    EXPECT_EQ(capture.ReplyCapture, 0);
}

TEST(SetupFetch, CancelEndsOnceWithWhatCame)
{
    ReplyCaptureState capture;
    SetupResultFetch fetch(capture, [](const QString&) {});
    QSignalSpy done(&fetch, &SetupResultFetch::finished);
    fetch.start();
    capture.CapturedReplies += QStringLiteral("AGC=1\r");
    // The repeated cancel emits nothing more, so finished fires only once.
    fetch.cancel();
    fetch.cancel();
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(capture.ReplyCapture, 0);
}
