/*
 * Tests the macro language's text helpers: escape replacement, line splitting and normalizing,
 * comment and keyword recognition, quoted-string lists, label scanning, and reading and comparing
 * values. Each test passes literal input straight to one free function and checks the exact
 * result, so the tables also serve as worked examples of the parsing rules. The label tests use
 * SplitLines output as input, because ScanLabels works on and changes that list in place.
 */
#include "macro/macrolanguage.h"

#include <gtest/gtest.h>

using namespace MacroLanguage;

TEST(MacroEscapes, PassesRunInTheirOrder)
{
    // Each case pairs C-escaped input with the expected text: "A\\1BB" is the text A\1BB, and the
    // uppercase hex escape \1B becomes the byte 0x1B, leaving the final B; the last case shows the
    // lowercase \1b is not replaced.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A\\1BB", "A\x1b"
                   "B"},
        {"100\\%", "100%"},
        {"say \\\"hi\\\"", "say \"hi\""},
        {"it\\'s", "it's"},
        {"?ver\\r", "?ver\r"},
        {"a\\r\\n", "a\r\n"},
        {"a\\tb", "a\tb"},
        {"c:\\\\dir", "c:\\dir"},
        // A doubled backslash before r is taken apart by the CR pass first.
        {"x\\\\r", "x\\\r"},
        {"\\\\1B", "\\\x1b"},
        {"\\\\\\\\", "\\\\"},
        {"no escapes", "no escapes"},
        {"\\1b stays", "\\1b stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceEscapes(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(MacroLines, SplitAtCrLfOrAtLfWhenThereIsNoCrLf)
{
    // SplitLines always puts an empty entry first, so entry 1 is the script's first line and
    // indices match 1-based line numbers.
    EXPECT_EQ(SplitLines("A\r\nB\r\n"), QStringList({"", "A", "B", ""}));
    // Unix line ends: still one line per statement.
    EXPECT_EQ(SplitLines("A\nB"), QStringList({"", "A", "B"}));
    // Once a CR LF is there, a lone LF or CR ends nothing.
    EXPECT_EQ(SplitLines("A\nB\r\nC\rD"), QStringList({"", "A\nB", "C\rD"}));
    // NormalizeLine trims both ends and turns each inner run of tabs and spaces into one space, so
    // the tab between SEND and "x" becomes a space.
    EXPECT_EQ(NormalizeLine("\t SEND\t\"x\" \t "), QString("SEND \"x\""));
}

TEST(MacroLines, CommentsAndKeywords)
{
    // A comment starts with a semicolon or an apostrophe, or with REM in any case, including
    // longer words such as Remark; "x;" shows a semicolon after other text does not count.
    for (const char* w : {";x", "'note", "REM", "rem", "Remark"})
        EXPECT_TRUE(IsComment(w)) << w;
    for (const char* w : {"SEND", "R", "x;"})
        EXPECT_FALSE(IsComment(w)) << w;
    EXPECT_EQ(LookUpKeyword("send"), Keyword::SEND);
    EXPECT_EQ(LookUpKeyword("FOPEN"), Keyword::FOPEN);
    EXPECT_EQ(LookUpKeyword("GetBmp"), Keyword::GETBMP);
    EXPECT_EQ(LookUpKeyword("SENDX"), Keyword::None);
    // The table holds 23 keywords in a fixed order; indexOf checks that TIME stays at position 21.
    EXPECT_EQ(KeywordTable().size(), 23);
    EXPECT_EQ(KeywordTable().indexOf("TIME"), 21);
}

TEST(MacroStrings, QuotedListsWithTheCrLfRule)
{
    EXPECT_EQ(QuotedStrings("\"OK\" \"NG\""), QStringList({"OK", "NG"}));
    // +CRLF appends CR LF to every string before it, and not to strings that follow it.
    EXPECT_EQ(QuotedStrings("\"A\" \"B\" +CRLF"), QStringList({"A\r\n", "B\r\n"}));
    EXPECT_EQ(QuotedStrings("\"A\" +CRLF \"B\""), QStringList({"A\r\n", "B"}));
    // Escapes are replaced inside the quotes, and a string with no closing quote is dropped.
    EXPECT_EQ(QuotedStrings("\"A\\r\" \"unclosed"), QStringList({"A\r"}));
    EXPECT_TRUE(QuotedStrings("no quotes").isEmpty());
    QString many;
    for (int i = 0; i < 14; ++i)
        many += QString("\"%1\" ").arg(i);
    // Fourteen quoted numbers go in, but the list is capped at 11 strings.
    EXPECT_EQ(QuotedStrings(many).size(), 11);
}

TEST(MacroLabels, NamedUnnamedQuotedAndCut)
{
    // After splitting, entries 1 to 7 are START:, :Other, SEND "a:b", SAVE C:\x.s, the 20-letter
    // label, the tabbed label with trailing spaces, and GOTO START.
    QStringList e = SplitLines("START:\r\n:Other\r\nSEND \"a:b\"\r\nSAVE C:\\x.s\r\n"
                               "ABCDEFGHIJKLMNOPQRST:\r\n\tTabbed:  \r\nGOTO START");
    const auto labels = ScanLabels(e);
    // Five slots: the colon inside the quoted SEND argument does not count, but the colon in
    // C:\x.s takes a nameless slot at index 4; a leading colon also marks a label, names are cut
    // to 15 characters, and tabs and trailing spaces are trimmed.
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0].name, "START");
    EXPECT_EQ(labels[0].index, 1);
    EXPECT_EQ(labels[1].name, "Other");
    EXPECT_EQ(labels[2].name, ""); // SAVE C:\x.s takes a slot without a name
    EXPECT_EQ(labels[2].index, 4);
    EXPECT_EQ(labels[3].name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(labels[4].name, "Tabbed");
    // Named label lines leave the script; the others stay.
    EXPECT_TRUE(e[1].isEmpty());
    EXPECT_TRUE(e[2].isEmpty());
    EXPECT_EQ(e[3], "SEND \"a:b\"");
    EXPECT_EQ(e[4], "SAVE C:\\x.s");
    // The script has no end line here, so the progress maximum is the whole list size.
    EXPECT_EQ(ProgressMaximum(e), int(e.size()));
}

TEST(MacroLabels, AtMostSixtyFourSlots)
{
    QString text;
    // 3000 label lines go in, but only 64 get slots; entries 1 to 64 are cleared, and entry 65
    // (L64:) is kept because no slot was left for it.
    for (int i = 0; i < 3000; ++i)
        text += QString("L%1:\r\n").arg(i);
    QStringList e = SplitLines(text);
    EXPECT_EQ(ScanLabels(e).size(), 64u);
    EXPECT_TRUE(e[64].isEmpty());
    EXPECT_EQ(e[65], "L64:");
}

TEST(MacroValues, NumbersTextsAndStoring)
{
    // LeadingNumber skips leading spaces and reads the numeric prefix; text that does not start
    // with a number gives 0.
    EXPECT_EQ(LeadingNumber("  12.5abc"), 12.5);
    EXPECT_EQ(LeadingNumber("7"), 7.0);
    EXPECT_EQ(LeadingNumber("x7"), 0.0);
    // StoredValue keeps numeric text as a double and any other text as a QString.
    EXPECT_TRUE(std::holds_alternative<double>(StoredValue("42")));
    EXPECT_TRUE(std::holds_alternative<QString>(StoredValue("A42")));
    EXPECT_TRUE(SameValue(StoredValue("5"), Value(5.0)));
    // SameValue never equates a string with a number: an empty string is not 0, and "5" is not
    // 5.0.
    EXPECT_FALSE(SameValue(Value(QString()), Value(0.0)));
    EXPECT_FALSE(SameValue(Value(QString("5")), Value(5.0)));
    EXPECT_TRUE(SameValue(Value(QString("ab")), Value(QString("ab"))));
    // The split list is "", "A", "  end", "B"; the trimmed end line limits the maximum to 2
    // instead of the list's 4 entries.
    EXPECT_EQ(ProgressMaximum(SplitLines("A\r\n  end\r\nB")), 2);
}
