// The order of the three passes, where each starts and stops, and the limits
// of the command text.
#include "statwright.h"

#include <gtest/gtest.h>

#include <random>

namespace statwright {
namespace {

// Only the table key list is filled in; the setting list keeps its default.
KeyLists tableKeys(std::vector<std::string> table)
{
    KeyLists k;
    k.table = std::move(table);
    return k;
}

// Table 1 comes first in the dump, yet its section is emitted after table 0. The "(comment)" is
// dropped, and the Code39 line after END expands to five commands.
TEST(StatwrightPasses, WorkedExampleWithTableKeyList)
{
    const std::string dump = dumpText("+++++ table 1 +++++\r\n"
                                      "MODE=3 (comment)\r\n"
                                      "+++++ table 0 +++++\r\n"
                                      "MODE=1\r\n"
                                      "********* END **********\r\n"
                                      "Code39 1 1 48 1 48 0:[STX],1:[ETX]\r\n");
    // Each section opens with EDITDDMTBL=<n> before its key lines.
    EXPECT_EQ(convertDump(dump, tableKeys({"MODE="})),
              "EDITDDMTBL=0\nMODE=1\nEDITDDMTBL=1\nMODE=3\n"
              "SET=AM1\nDIGIT=A1,48\nEDIT=A1,48\nSYMHEAD=A0,[STX]\nSYMFOOT=A1,[ETX]\n");
}

TEST(StatwrightPasses, WhereTheTablePassesStartAndStop)
{
    struct Case {
        const char* name;
        const char* dump;
        const char* commands;
    };
    // Each row is a dump and the full command text expected from it, with MODE= as the only table
    // key.
    const Case cases[] = {
        {"no table 0: the leading pass runs to the end, past END",
         "System version 1\n+++++ table 2 +++++\nMODE=1\n********* END **********\nMODE=5\n",
         "EDITDDMTBL=2\nMODE=1\nMODE=5\n"},
        {"table 0 comes first: the leading pass adds nothing",
         "+++++ table 0 +++++\nMODE=1\n+++++ table 3 +++++\nMODE=2\n"
         "********* END **********\nMODE=9\n",
         "EDITDDMTBL=0\nMODE=1\nEDITDDMTBL=3\nMODE=2\n"},
        {"the leading pass starts at a key line, not at ignored lines",
         "******** STATUS ********\n?\n(x)\nOTHER=1\nMODE=4\n+++++ table 0 +++++\nMODE=1\n",
         "EDITDDMTBL=0\nMODE=1\nMODE=4\n"},
        {"table sections before table 0 in dump order",
         "+++++ table 8 +++++\nMODE=8\n+++++ table 5 +++++\nMODE=5\n+++++ table 0 +++++\n"
         "MODE=0\n********* END **********\n",
         "EDITDDMTBL=0\nMODE=0\nEDITDDMTBL=8\nMODE=8\nEDITDDMTBL=5\nMODE=5\n"},
        {"a table without END runs to the end", "+++++ table 0 +++++\nMODE=0\n+++++ table 1 +++++\nMODE=1\n",
         "EDITDDMTBL=0\nMODE=0\nEDITDDMTBL=1\nMODE=1\n"},
        {"no tables and no keys", "LIGHT=1\n", "LIGHT=1\n"},
        {"a last line without a line end is not converted", "LIGHT=2\nGCV=3", "LIGHT=2\n"},
        {"a table 0 header without a line end is never seen", "MODE=1\n+++++ table 0 +++++", "MODE=1\n"},
        {"blank lines and spacing do not matter", "\n\n  +++++ table 0 +++++  \n\n\tMODE =  1 (x)\n",
         "EDITDDMTBL=0\nMODE=1\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertDump(c.dump, tableKeys({"MODE="})), c.commands) << c.name;
}

// TBL= is in both lists, so TBL=1 is emitted twice: once by the table pass and once by the setting
// pass. The trailing [STX] is removed from MODE=2, and LIGHT=1 is converted although neither list
// names it.
TEST(StatwrightPasses, BothKeyListsAndTheItemTable)
{
    KeyLists keys;
    keys.setting = {"MODE=", "TBL="};
    keys.table = {"TBL="};
    EXPECT_EQ(convertDump("+++++ table 0 +++++\nTBL=1\n********* END **********\n"
                          "MODE=2[STX]\nLIGHT=1\n",
                          keys),
              "EDITDDMTBL=0\nTBL=1\nTBL=1\nMODE=2\nLIGHT=1\n");
}

// Tabs, doubled spaces and spaces around '=' and ',' must not change the output.
TEST(StatwrightPasses, TabsAndDoubleSpacesGiveTheSameResult)
{
    const std::string plain = "LIGHT=2 LABELTX=1 (c)\nCode39 1 1 48 1 48 0:[STX],1:[ETX]\nIMODE=2 10,20,300,200\n";
    const std::string spaced = "  LIGHT =\t2  LABELTX = 1\t(c)\nCode39\t1\t 1  48 1\t\t48 0:[STX] , 1:[ETX]\n"
                               "IMODE=2 \t10 , 20 ,300,200  \n";
    EXPECT_EQ(convertDump(spaced, {}), convertDump(plain, {}));
    // Guards against the equality above passing only because both outputs are empty.
    EXPECT_FALSE(convertDump(plain, {}).empty());
}

TEST(StatwrightPasses, CommandTextKeepsWholeLinesWithinItsCapacity)
{
    std::string dump;
    // 3000 dump lines give 6000 commands, far more than the capacity holds.
    for (int i = 0; i < 3000; ++i)
        dump += "LIGHT=" + std::to_string(i) + " LABELTX=1\n";
    const std::string out = convertDump(dump, {});
    EXPECT_LE(out.size(), kMaxCommandChars);
    // Stopping within 32 characters of the limit shows that only the line that no longer fits is
    // dropped.
    EXPECT_GT(out.size(), kMaxCommandChars - 32);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    // The lines that are there are the first ones, complete and in order.
    EXPECT_EQ(out.substr(0, 26), "LIGHT=0\nLABELTX=1\nLIGHT=1\n");
    // Searching from size()-2 skips the final LF, so lastStart is the first character of the last
    // line.
    const std::size_t lastStart = out.rfind('\n', out.size() - 2) + 1;
    const std::string last = out.substr(lastStart);
    EXPECT_TRUE(last == "LABELTX=1\n" || last.starts_with("LIGHT=")) << last;
}

TEST(StatwrightPasses, NoByteOfAHostileDumpIsReadOutOfBounds)
{
    // Every item prefix cut off at every length, at the very end of the text
    // and before a final LF: the translators must stop at the text's end.
    const char* prefixes[] = {
        "AGC=",
        "AGC_ENABLE:",
        "LIGHT=",
        "keep decoding:",
        "PREFIX=1 (1-[",
        "SUFFIX=1 (1:[",
        "E128GS=1 [",
        "Code39 1 1 48 1 48 0:[STX],1:[ETX]",
        "check[1]: 10 3F-3F A",
        "SWA",
        "IPFUNC=1 IPSX=0,IPSY=0,IPWX=1,IPWY=2",
        "FILTER33[i][j]=n FILTER33DM=1 1,2",
        "IMODE=2 1,2,3,4",
        "PRESET LENGTH:",
        "DATA(HEX): 41 42",
        "IP address [>> 1]\nSub net mask [>> 255",
        "Default gateway [>> ",
        "Send Barcode (IPBAR",
        "USBCOMPAT",
        "viHead=1 [STX][",
        "TAGDFORM=[\\8",
    };
    for (const char* p : prefixes) {
        const std::string full = p;
        // Each prefix is cut at every length from 0 up to its full size, and each cut is placed in
        // three positions: ending at an LF, unterminated after a line, and followed by blank
        // lines.
        for (std::size_t len = 0; len <= full.size(); ++len) {
            const std::string cut = full.substr(0, len);
            // The outputs are ignored; the test passes only if no conversion reads past the text.
            convertDump(cut + "\n", {});
            convertDump(cut + "\n" + cut, {});
            convertDump("X\n" + cut + "\n\n", {});
        }
    }
    // The loops check nothing themselves, so the success is stated explicitly.
    SUCCEED();
}

TEST(StatwrightPasses, RandomDumpsOfListingFragments)
{
    // Fragments of real items glued together at random, so that markers,
    // names and line ends fall at every place; run under the sanitizers this
    // guards the bounds of every translator.
    const char* fragments[] = {"AGC=",
                               "AGC_ENABLE:",
                               "LIGHT=",
                               "LABELTX",
                               "keep decoding:",
                               "PREFIX=",
                               "SUFFIX=",
                               "1:",
                               "1-",
                               "[",
                               "]",
                               "[STX]",
                               "[ HT]",
                               "[\\8",
                               "[ HE]",
                               " 0:[ HE]",
                               " (0:non 1:[HE])",
                               "Code39 ",
                               "RSS Family ",
                               "1 ",
                               "48 ",
                               "0:[NUL],",
                               "check[1]: ",
                               "3F-3F ",
                               "SWA",
                               "SWS",
                               "SWL",
                               "IPFUNC",
                               "IPSX=",
                               "IPWY=",
                               ",",
                               "FILTER33[i][j]=n ",
                               "FILTER33DM=",
                               "IMODE=",
                               "PRESET LENGTH:",
                               "DATA(HEX):",
                               " 41",
                               " 0D",
                               "DATA(ASCII):",
                               "IP address",
                               "[>> ",
                               "Sub net mask",
                               "255.255.255.000",
                               "Default gateway",
                               "Send Barcode",
                               "IPBAR",
                               ")",
                               " : ",
                               "USBCOMPAT",
                               "viHead=",
                               "TAGDFORM=",
                               "+++++ table 0 +++++",
                               "+++++ table 3 +++++",
                               "********* END **********",
                               "MODE=",
                               "\r\n",
                               "\n",
                               "\t",
                               " ",
                               "  ",
                               "=",
                               "(",
                               "x"};
    KeyLists keys;
    // A bare "=" as a setting key matches almost any fragment containing one.
    keys.setting = {"MODE=", "="};
    keys.table = {"MODE="};
    // A fixed seed makes every failing dump reproducible; the dump itself is printed with each
    // failure.
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
    std::uniform_int_distribution<int> length(1, 120);
    for (int round = 0; round < 2000; ++round) {
        std::string dump;
        for (int n = length(rng); n > 0; --n)
            dump += fragments[pick(rng)];
        const std::string out = convertDump(dumpText(dump), keys);
        ASSERT_LE(out.size(), kMaxCommandChars) << dump;
        // Every output must fit the capacity and, unless empty, end on a complete line.
        ASSERT_TRUE(out.empty() || out.back() == '\n') << dump;
    }
}

} // namespace
} // namespace statwright
