// Character names, key lists, reading the dump and normalising it.
#include "statwright.h"

#include <gtest/gtest.h>

namespace statwright {
namespace {

// Tests the 256-row character table and its name lookup, then the text helpers around a dump:
// key-list parsing, reading with CR LF folded to LF, normalisation, repair of the horizontal tab's
// names, and CR LF output. RowCase holds the expected compact, padded, command and hex forms of
// one byte, and RowsOfEachRange samples control, printable, DEL and high bytes. referenceLookup is
// a plain ordered scan that the lookup test holds lookupCharName against for every name. The other
// tests pass literal inputs and compare exact results.
struct RowCase {
    int byte;
    const char* compact;
    const char* padded;
    const char* command;
    const char* hex;
};

TEST(StatwrightCharTable, RowsOfEachRange)
{
    const RowCase cases[] = {
        {0x00, "[NUL]", "[NUL]", "[NUL]", "00"},  {0x02, "[STX]", "[STX]", "[STX]", "02"},
        {0x08, "[BS]", "[ BS]", "[BS]", "08"},    {0x09, "[HT]", "[ HT]", "[HT]", "09"},
        {0x0D, "[CR]", "[ CR]", "[CR]", "0D"},    {0x11, "[DC1]", "[DC1]", "[DC1]", "11"},
        {0x19, "[EM]", "[ EM]", "[EM]", "19"},    {0x1A, "[SUB]", "[SUB]", "[SUB]", "1A"},
        {0x1F, "[US]", "[ US]", "[US]", "1F"},    {0x20, "[ ]", "[  ]", " ", "20"},
        {0x41, "[A]", "[ A]", "A", "41"},         {0x5C, "[\\]", "[ \\]", "\\", "5C"},
        {0x7E, "[~]", "[ ~]", "~", "7E"},         {0x7F, "[\\7F]", "[\\7F]", "\\7F", "7F"},
        {0x80, "[\\80]", "[\\80]", "\\80", "80"}, {0xFF, "[\\FF]", "[\\FF]", "\\FF", "FF"},
    };
    // ASSERT rather than EXPECT, so a short table stops the test before charTable()[0xFF] is
    // indexed.
    ASSERT_EQ(charTable().size(), 256u);
    for (const RowCase& c : cases) {
        // Tags each failure with the byte, since the loop's messages are otherwise identical.
        SCOPED_TRACE(c.byte);
        const CharRow& row = charTable()[c.byte];
        EXPECT_EQ(row.compactName, c.compact);
        EXPECT_EQ(row.paddedName, c.padded);
        EXPECT_EQ(row.commandForm, c.command);
        EXPECT_EQ(row.hexCode, c.hex);
    }
}

// The lookup as the names are defined: compact names in byte order, then
// padded names in byte order, the first that begins the text wins.
int referenceLookup(const std::string& text, std::size_t pos)
{
    // Compact names win over every padded name, whatever their bytes.
    for (int b = 0; b < 256; ++b)
        if (text.compare(pos, charTable()[b].compactName.size(), charTable()[b].compactName) == 0)
            return b;
    // Reached only when no compact name begins the text.
    for (int b = 0; b < 256; ++b)
        if (text.compare(pos, charTable()[b].paddedName.size(), charTable()[b].paddedName) == 0)
            return b;
    // -1 means no name of either form begins the text at pos.
    return -1;
}

TEST(StatwrightCharTable, LookupAgreesWithTheOrderedScanForEveryName)
{
    // Counts the lookups that land on the row whose name was embedded.
    int ownRow = 0;
    for (int b = 0; b < 256; ++b) {
        const CharRow& row = charTable()[b];
        for (const std::string& name : {row.compactName, row.paddedName}) {
            // Each name is tried with trailing text and at the very end, so a match cannot depend
            // on what follows the name.
            for (const std::string& text : {"x" + name + "tail", "x" + name}) {
                const CharMatch m = lookupCharName(text, 1);
                // ASSERT stops at the first disagreement with the ordered scan, instead of
                // flooding the output.
                ASSERT_EQ(m.row, referenceLookup(text, 1)) << text;
                ASSERT_TRUE(m);
                // The matched length must span exactly one name, compact or padded, of the row
                // that was returned.
                EXPECT_EQ(text.compare(1, m.length, charTable()[m.row].compactName) == 0 ||
                              text.compare(1, m.length, charTable()[m.row].paddedName) == 0,
                          true)
                    << text;
                ownRow += m.row == b;
            }
        }
    }
    // Only the padded "[ ]]" is shadowed: the compact space "[ ]" begins it.
    EXPECT_EQ(lookupCharName("[ ]]", 0).row, 0x20);
    // 256 rows times 2 names times 2 texts is 1024 lookups; the two lookups of "[ ]]", with and
    // without its tail, land on 0x20, leaving 1022.
    EXPECT_EQ(ownRow, 4 * 256 - 2);
}

TEST(StatwrightCharTable, LookupCases)
{
    struct Case {
        const char* text;
        std::size_t pos;
        int row;
    };
    // "[STX][ETX]" at 5 finds ETX (3); "[hT]" fails, so case counts; "[\8]" fails, since an escape
    // needs two hex digits; "[A]" at 3 is past the name.
    const Case cases[] = {
        {"[ ]", 0, 0x20},     {"[  ]", 0, 0x20}, {"[ HT]", 0, 0x09}, {"[HT]", 0, 0x09},
        {"[[]", 0, 0x5B},     {"[]]", 0, 0x5D},  {"[\\]", 0, 0x5C},  {"[\\80]", 0, 0x80},
        {"[STX][ETX]", 5, 3}, {"[XYZ]", 0, -1},  {"[ A", 0, -1},     {"[", 0, -1},
        {"A]", 0, -1},        {"[A]", 3, -1},    {"[hT]", 0, -1},    {"[\\8]", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookupCharName(c.text, c.pos).row, c.row) << c.text << " at " << c.pos;
}

TEST(StatwrightKeyList, LinesBecomeKeys)
{
    // Each line becomes a key with "=" appended; the limit of 10 is not reached.
    EXPECT_EQ(parseKeyList("SCANMODE\nMODE\n", 10), (std::vector<std::string>{"SCANMODE=", "MODE="}));
    // The CR of a CR LF pair is dropped, not kept in the key.
    EXPECT_EQ(parseKeyList("A\r\nB\r\n", 10), (std::vector<std::string>{"A=", "B="}));
    // A last line without a line end is taken whole; an empty line gives "=".
    EXPECT_EQ(parseKeyList("A\n\nLAST", 10), (std::vector<std::string>{"A=", "=", "LAST="}));
    // Empty text gives no keys at all, not a single "=".
    EXPECT_TRUE(parseKeyList("", 10).empty());
    // The second argument caps the number of keys; the third line is dropped.
    EXPECT_EQ(parseKeyList("A\nB\nC\n", 2), (std::vector<std::string>{"A=", "B="}));
    // A file that cannot be read gives an empty list rather than an error.
    EXPECT_TRUE(readKeyList("/nonexistent/folder/Statwright.ini", 10).empty());
}

TEST(StatwrightDumpText, CrLfBecomesLfAndTheBufferIsBounded)
{
    EXPECT_EQ(dumpText("A\r\nB\r\n"), "A\nB\n");
    EXPECT_EQ(dumpText("A\nB"), "A\nB");
    // Only the pair is a line end; a lone CR is text.
    EXPECT_EQ(dumpText("A\rB\r\r\n\r"), "A\rB\r\n\r");

    // Truncated to exactly kMaxDumpChars characters.
    const std::string big(kMaxDumpChars + 100, 'x');
    EXPECT_EQ(dumpText(big).size(), kMaxDumpChars);
    std::string pairs;
    // The input holds 2 * kMaxDumpChars characters, yet kMaxDumpChars LFs come out, so the bound
    // counts characters after the pairs are folded.
    for (std::size_t i = 0; i < kMaxDumpChars; ++i)
        pairs += "\r\n";
    EXPECT_EQ(dumpText(pairs), std::string(kMaxDumpChars, '\n'));
}

TEST(StatwrightNormalise, Steps)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Spaces around "=" and "," go, runs of blanks become one space, and "RSS Family" shortens to
    // "RSS" only when more text follows it.
    const Case cases[] = {
        {"KEY = 5 , 6", "KEY=5,6"},
        {"   Code39   1", "Code39 1"},
        {"Default gateway  [>> 192.168.001.001]", "Default gateway [>> 192.168.001.001]"},
        {"A\t\tB \t C", "A B C"},
        {"RSS Family 1 1", "RSS 1 1"},
        {"RSS\tFamily\t1", "RSS 1"},
        {"RSS Family", "RSS Family"},
        {"X= Y ,Z ,= W", "X=Y,Z,=W"},
        // Blank lines at the start vanish, later ones stay; lines are trimmed.
        {"\n  \n\nA \n\n  B  \n", "A\n\nB\n"},
        {"A\n   ", "A\n"},
        {" \t \n", ""},
        {"A\r\nB", "A\r\nB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalise(c.in), c.out) << c.in;
}

TEST(StatwrightTabNameRepair, RepairsTheHorizontalTabsNames)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // "2:" and a name with no closing bracket are not repaired.
    const Case cases[] = {
        {"PREFIX=1 (0:non 1:[HE])", "PREFIX=1 (0:non 1:[HT])"},
        // Only after a space: a symbology foot follows a "," and keeps its name.
        {"Code39 1 1 48 1 48 0:[ HE],1:[ HE]", "Code39 1 1 48 1 48 0:[ HT],1:[ HE]"},
        {"abcdefgh 2:[ HE]", "abcdefgh 2:[ HE]"},
        {"abcdefgh 0:[ HE", "abcdefgh 0:[ HE"},
        // Fourteen characters or fewer are left alone.
        {"X 0:[ HE]", "X 0:[ HE]"},
        {"ABCDEF 0:[ HE]", "ABCDEF 0:[ HE]"},
        {"ABCDEFG 0:[ HE]", "ABCDEFG 0:[ HT]"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        // repairTabNames edits the string in place.
        repairTabNames(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(StatwrightCommandText, EveryLineEndsWithCrLf)
{
    // Each LF becomes CR LF, and empty text stays empty.
    EXPECT_EQ(withCrLf("A\nB\n"), "A\r\nB\r\n");
    EXPECT_EQ(withCrLf(""), "");
}

} // namespace
} // namespace statwright
