// The translators of the general pass, driven through whole (small) dumps so
// that normalisation and the line walk are part of every case.
#include "statwright.h"

#include <gtest/gtest.h>

namespace statwright {
namespace {

// Tests each translator of the general pass through convertDump on small dumps, comparing the
// whole command text with LF line ends. Case pairs a dump with its expected commands, and
// expectConversions runs each case with empty key lists. A few tests build a Converter on
// normalised text and call translateGeneral at offset 0, to check both the output and consumed,
// the count of characters the line walk then skips. filterLines builds the expected filter
// assignments in row-major order.
struct Case {
    const char* dump;
    const char* commands; // the command text, LF line ends
};

void expectConversions(std::initializer_list<Case> cases)
{
    // Empty key lists, so no setting key can claim a line and only the general translators act.
    for (const Case& c : cases)
        EXPECT_EQ(convertDump(c.dump, {}), c.commands) << "dump: " << c.dump;
}

TEST(StatwrightTranslators, IgnoredLines)
{
    // Banners, versions, comment lines and unknown items all give no commands.
    expectConversions({
        {"******** STATUS ********\n", ""},
        {"********* END **********\n", ""},
        {"System version 1.0 LIGHT=1\n", ""},
        {"Decode version 2\n", ""},
        {"? AGC=1\n", ""},
        {"(AGC=1)\n", ""},
        {"image-out 1\n", ""},
        {"Sub net mask [>> 255.255.255.000]\n", ""},
        {"Unknown item=3\n", ""},
    });
}

TEST(StatwrightTranslators, Gain)
{
    // AGC_ENABLE maps 1 to E, 2 to S, 3 to T, and 0 or an empty value to D.
    expectConversions({
        {"AGC=3 (comment)\nAGC_ENABLE:2\n", "AGC=3\nAGC=S\nAGC=S\n"},
        {"GCV=5 AGC_ENABLE:1\n", "GCV=5\nAGC=E\n"},
        {"AGC=1\n", "AGC=1\n"},
        {"AGC_ENABLE:1\n", "AGC=E\n"},
        {"AGC_ENABLE:3\n", "AGC=T\n"},
        {"AGC_ENABLE:0\n", "AGC=D\n"},
        {"AGC_ENABLE:\n", "AGC=D\n"},
    });
}

TEST(StatwrightTranslators, PairWithPartner)
{
    // Each item of a known pair gets its own line, and a parenthesised note is dropped even with
    // no space before it.
    expectConversions({
        {"LIGHT=2 LABELTX=1 (comment)\n", "LIGHT=2\nLABELTX=1\n"},
        {"LIGHT=2\n", "LIGHT=2\n"},
        {"LIGHT=2(x)\nLABELTX=0\n", "LIGHT=2\nLABELTX=0\n"},
        {"GOOUT=1 NGOUT=0\n", "GOOUT=1\nNGOUT=0\n"},
        {"RSCS=0 C39SS=1\n", "RSCS=0\nC39SS=1\n"},
        {"CODASS=1 CODACS=0\n", "CODASS=1\nCODACS=0\n"},
        {"LENTX=0 BCCTX=1\n", "LENTX=0\nBCCTX=1\n"},
        {"UPCANS=1 UPCENS=0\n", "UPCANS=1\nUPCENS=0\n"},
        {"UASUM=1 UESUM=1\n", "UASUM=1\nUESUM=1\n"},
        {"JE13SUM=1 JE8SUM=0\n", "JE13SUM=1\nJE8SUM=0\n"},
        {"MAXIMG=3 WAITIMG=100(ms)\n", "MAXIMG=3\nWAITIMG=100\n"},
        {"LFVERIFY=1 LFVWAIT=2\n", "LFVERIFY=1\nLFVWAIT=2\n"},
        {"VERIFY=1 VWAIT=500\n", "VERIFY=1\nVWAIT=500\n"},
        {"buz=1\nvibrate=0\n", "buz=1\nvibrate=0\n"},
        // A word at its line end stops there instead of running on into the
        // next line up to its first space.
        {"LIGHT=2\nX=1 Y\n", "LIGHT=2\n"},
        {"GOOUT=1\nNGOUT=0\nZ=1 (z)\n", "GOOUT=1\nNGOUT=0\n"},
    });
}

TEST(StatwrightTranslators, Triple)
{
    // Order is SWA, SWS, SWL; when SWL is written before SWS, only SWA and SWS come out.
    expectConversions({
        {"SWA=1 SWS=2 SWL=3\n", "SWA=1\nSWS=2\nSWL=3\n"},
        {"SWA=1 SWL=3\n", "SWA=1\nSWL=3\n"},
        {"SWA=1 SWS=2\n", "SWA=1\nSWS=2\n"},
        {"SWA=1 SWL=3 SWS=2\n", "SWA=1\nSWS=2\n"},
        {"SWA=1\n", "SWA=1\n"},
    });
}

TEST(StatwrightTranslators, ContinuousDecoding)
{
    // Only a "1" straight after the colon gives continue; " 1" and an empty value give stop.
    expectConversions({
        {"keep decoding:1\n", "continue\n"},
        {"keep decoding:0\n", "stop\n"},
        {"keep decoding: 1\n", "stop\n"},
        {"keep decoding:\n", "stop\n"},
    });
}

TEST(StatwrightTranslators, OneCharacter)
{
    // Control characters keep their compact bracketed name, printable ones become the bare
    // character, and an unknown name leaves only the item.
    expectConversions({
        {"E128GS=1 [GS]\n", "E128GS=1,[GS]\n"},
        {"DMGS=1 [ GS]\n", "DMGS=1,[GS]\n"},
        {"TAGDFORM=1 [ A]\n", "TAGDFORM=1,A\n"},
        {"TAGVFORM=1 [\\80]\n", "TAGVFORM=1,\\80\n"},
        {"TAGDFORM=1 [,]\n", "TAGDFORM=1,,\n"},
        {"E128GS=0\n", "E128GS=0\n"},
        {"E128GS=1 [XYZ]\n", "E128GS=1\n"},
    });
}

TEST(StatwrightTranslators, PrefixOrSuffix)
{
    // "1-" gives a hex code form, e.g. [STX][ETX] to 0203; "1:" gives one character; "[HE]" is
    // read as the tab; an unknown name drops the part after the item.
    expectConversions({
        {"PREFIX=2 (0:non 1-[STX][ETX])\n", "PREFIX=2-0203\n"},
        {"SUFFIX=1 (0:non 1:[CR])\n", "SUFFIX=1,[CR]\n"},
        {"SUFFIX=1 (0:non 1:[ HT])\n", "SUFFIX=1,[HT]\n"},
        {"PREFIX=1 (0:non 1:[HE])\n", "PREFIX=1,[HT]\n"},
        {"PREFIX=1 (0:non 1:[ A])\n", "PREFIX=1,A\n"},
        {"PREFIX=1 (0:non 1:[\\80])\n", "PREFIX=1,\\80\n"},
        {"PREFIX=3 (0:non 1-[\\80][ A][CR] x)\n", "PREFIX=3-80410D\n"},
        // "1-" before "1:": the code form, even though "1:" comes later.
        {"SUFFIX=2 (1-[CR][LF])\nX (0:non 1:[ETX])\n", "SUFFIX=2-0D0A\n"},
        {"PREFIX=0\n", "PREFIX=0\n"},
        {"PREFIX=2 (0:non 1-[XYZ])\n", "PREFIX=2\n"},
        {"PREFIX=1 (0:non 1:[XYZ])\n", "PREFIX=1\n"},
    });
}

TEST(StatwrightTranslators, ViewHeaderOrFooter)
{
    // Each character follows its own comma, whether a space or ":" came after the item.
    expectConversions({
        {"viHead=1 [STX]\n", "viHead=1,[STX]\n"},
        {"viFoot=0:[ETX]\n", "viFoot=0,[ETX]\n"},
        {"viHead=1 [ A]\n", "viHead=1,A\n"},
        {"viFoot=1\n", "viFoot=1\n"},
        // Every character in turn, whatever their byte order.
        {"viHead=1 [STX][ETX]\n", "viHead=1,[STX],[ETX]\n"},
        {"viHead=1 [ETX][STX]\n", "viHead=1,[ETX],[STX]\n"},
        {"viFoot=1 [ B][A][CR]\n", "viFoot=1,B,A,[CR]\n"},
    });
}

TEST(StatwrightTranslators, Symbology)
{
    // Code39 1 1 48 1 48 gives letter A, SET from the first number, DIGIT from the second and
    // third, EDIT from the fourth and fifth; RSS and Composite use e with -RSS or -CC appended.
    expectConversions({
        {"Code39 1 1 48 1 48 0:[STX],1:[ETX]\n",
         "SET=AM1\nDIGIT=A1,48\nEDIT=A1,48\nSYMHEAD=A0,[STX]\nSYMFOOT=A1,[ETX]\n"},
        {"RSS Family 1 1 74 1 74 0:[NUL],0:[NUL]\n",
         "SET=eM1-RSS\nDIGIT=e1,74-RSS\nEDIT=e1,74-RSS\nSYMHEAD=e0,[NUL]-RSS\nSYMFOOT=e0,[NUL]-RSS\n"},
        {"Composite 0 1 2 3 4 0:[A],1:[B]\n",
         "SET=eM0-CC\nDIGIT=e1,2-CC\nEDIT=e3,4-CC\nSYMHEAD=e0,A-CC\nSYMFOOT=e1,B-CC\n"},
        {"QR-Code 1 1 7089 1 7089 0:[ HT],1:[ A]\n",
         "SET=QM1\nDIGIT=Q1,7089\nEDIT=Q1,7089\nSYMHEAD=Q0,[HT]\nSYMFOOT=Q1,A\n"},
        {"AztecCode 1 1 3000 1 3000 0:[\\80],1:[,]\n",
         "SET=zM1\nDIGIT=z1,3000\nEDIT=z1,3000\nSYMHEAD=z0,\\80\nSYMFOOT=z1,,\n"},
        // A name that matches no row stays as written.
        {"ITF 1 2 30 2 30 1:[XX],0:[]]\n", "SET=IM1\nDIGIT=I2,30\nEDIT=I2,30\nSYMHEAD=I1,[XX]\nSYMFOOT=I0,]\n"},
        {"Code39 1 x 48 1 48 0:[STX],1:[ETX]\n", ""},
        {"Code39 1 1 48 1 4x 0:[STX],1:[ETX]\n",
         "SET=AM1\nDIGIT=A1,48\nEDIT=A1,4x\nSYMHEAD=A0,[STX]\nSYMFOOT=A1,[ETX]\n"},
        {"Code39 1 1 48 1 x48 0:[STX],1:[ETX]\n", ""},
        // Forms the listing does not produce give nothing.
        {"Code39 1 1 48 1 48 0:[STX]\n", ""},
        {"Code39 1 1 48 1 48 0:[STXXXX],1:[ETX]\n", ""},
        {"Code39 1 1 48 1 48 0:[STX],1:[ETX] x\n", ""},
        {"Code39 1 1 48\n", ""},
        {"Code39 1 1 48 1 48\n0:[STX],1:[ETX]\n", ""},
        {"Code39 1 1 123456789 1 48 0:[STX],1:[ETX]\n", ""},
    });
}

TEST(StatwrightTranslators, SymbologyLetters)
{
    struct Letter {
        const char* name;
        const char* set;
    };
    const Letter letters[] = {
        {"Code39", "SET=AM1"},   {"Code128", "SET=CM1"},    {"DataMatrix", "SET=dM1"},   {"JAN/UPC", "SET=EM1"},
        {"CODABAR", "SET=FM1"},  {"Codabar", "SET=FM1"},    {"ITF", "SET=IM1"},          {"PDF417", "SET=LM1"},
        {"MaxiCode", "SET=UM1"}, {"PostalCode", "SET=pM1"}, {"QR-Code", "SET=QM1"},      {"EAN-128", "SET=eM1"},
        {"RSS", "SET=eM1-RSS"},  {"Code93", "SET=GM1"},     {"Composite", "SET=eM1-CC"}, {"AztecCode", "SET=zM1"},
    };
    for (const Letter& l : letters) {
        // Same fields for every name; only the first output line, the SET command, is compared.
        const std::string out = convertDump(std::string(l.name) + " 1 1 48 1 48 0:[STX],1:[ETX]\n", {});
        EXPECT_EQ(out.substr(0, out.find('\n')), l.set) << l.name;
    }
}

TEST(StatwrightTranslators, OutputOrderCheck)
{
    // check[n] gives count, hex code pair and string as $N, $C and $S; the string may be empty,
    // but eight characters, a missing colon or missing fields give nothing.
    expectConversions({
        {"check[1]: 10 3F-3F A\n", "SET=$N1-10\nSET=$C1-3F3F\nSET=$S1-A\n"},
        {"check[2]: 5 41-42\n", "SET=$N2-5\nSET=$C2-4142\nSET=$S2-\n"},
        {"check[3]:7 0D-0A QR\n", "SET=$N3-7\nSET=$C3-0D0A\nSET=$S3-QR\n"},
        {"check\n", ""},
        {"check[1] 10 3F-3F A\n", ""},
        {"check[1]: 10\n", ""},
        {"check[1]: 10 3F-\n", ""},
        {"check[1]: 10 3F-3F ABCDEFGH\n", ""},
    });
}

TEST(StatwrightTranslators, ImageArea)
{
    // The four area values after IPFUNC come out as separate items, and a trailing note is
    // dropped.
    expectConversions({
        {"IPFUNC=1 IPSX=0,IPSY=0,IPWX=640,IPWY=480\n", "IPFUNC=1\nIPSX=0\nIPSY=0\nIPWX=640\nIPWY=480\n"},
        {"IPFUNC=0 IPSX=0,IPSY=0,IPWX=640,IPWY=480 (pixels)\n", "IPFUNC=0\nIPSX=0\nIPSY=0\nIPWX=640\nIPWY=480\n"},
        {"IPFUNC=1\n", "IPFUNC=1\n"},
    });
}

TEST(StatwrightTranslators, ImageMode)
{
    // The four values may be split by commas or spaces; fewer than four, or an empty one,
    // suppresses even the IMODE line.
    expectConversions({
        {"IMODE=2 10,20,300,200\n", "IMODE=2\n10\n20\n300\n200\n"},
        {"IMODE=2 10 20 300 200 (area)\n", "IMODE=2\n10\n20\n300\n200\n"},
        {"IMODE=1\n", "IMODE=1\n"},
        {"IMODE=2 10,20\n", ""},
        {"IMODE=2 10,,300,200\n", ""},
    });
}

// Row k / n, column k % n: with n = 3, k = 5 is [1][2].
std::string filterLines(const char* prefix, int n, const std::vector<int>& values)
{
    std::string out;
    for (int k = 0; k < n * n; ++k)
        out += std::string(prefix) + "[" + std::to_string(k / n) + "][" + std::to_string(k % n) +
               "]=" + std::to_string(values[k]) + "\n";
    return out;
}

TEST(StatwrightTranslators, Filters)
{
    const std::vector<int> v9 = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    const std::string lines9 = filterLines("FILTER33", 3, v9);
    // Every expected line up to the ninth value, which ends at its "="; the next dump line
    // completes it.
    const std::string upToLastValue = lines9.substr(0, lines9.rfind('=') + 1);
    EXPECT_EQ(convertDump("FILTER33[i][j]=n FILTER33DM=1 1,2,1,2,4,2,1,2,1\n", {}),
              "FILTER33DM=1\n" + filterLines("FILTER33", 3, v9));
    // Values over several lines; the lines they fill are not examined again.
    EXPECT_EQ(convertDump("FILTER33[i][j]=n FILTER33DM=0\n1,2,1\n2,4,2\n1,2,1\nGCV=4\n", {}),
              "FILTER33DM=0\n" + filterLines("FILTER33", 3, v9) + "GCV=4\n");
    // The ninth value runs into the next line, which is then not examined.
    EXPECT_EQ(convertDump("FILTER33[i][j]=n FILTER33DM=1 1,2,1,2,4,2,1,2\nGCV=4\nGCV=5\n", {}),
              "FILTER33DM=1\n" + upToLastValue + "GCV=4\nGCV=5\n");

    std::vector<int> v25;
    std::string values;
    // 25 values cycling 0 to 6, joined with commas and no leading comma.
    for (int k = 0; k < 25; ++k) {
        v25.push_back(k % 7);
        values += (k ? "," : "") + std::to_string(k % 7);
    }
    EXPECT_EQ(convertDump("FILTER55[i][j]=n FILTER55DM=2 " + values + "\n", {}),
              "FILTER55DM=2\n" + filterLines("FILTER55", 5, v25));

    // Too few values for the grid, such as nine for a 5 by 5 filter, give nothing.
    expectConversions({
        {"FILTER33[i][j]=n\n", ""},
        {"FILTER33[i][j]=n FILTER33DM=1 1,2,3\n", ""},
        {"FILTER55[i][j]=n FILTER55DM=1 1,2,3,4,5,6,7,8,9\n", ""},
    });
}

TEST(StatwrightTranslators, PresetLengthAndData)
{
    // The length needs digits straight after the colon; hex bytes may run onto the next line, take
    // "0x", and stop at 0D, 0a or 00.
    expectConversions({
        {"PRESET LENGTH:3\n", "SET=PREN3\n"},
        {"PRESET LENGTH:12(max 20)\n", "SET=PREN12\n"},
        {"PRESET LENGTH: 3\n", "SET=PREN\n"},
        {"DATA(HEX): 41 42 02\nDATA(ASCII): AB.\n", "SET=PREDAB\x02\n"},
        {"DATA(HEX): 41 0D 42\nDATA(ASCII): A.B\n", "SET=PREDA\n"},
        {"DATA(HEX): 41 0a 42\n", "SET=PREDA\n"},
        {"DATA(HEX): 61 62\n63 64\nDATA(ASCII): abcd\n", "SET=PREDabcd\n"},
        {"DATA(HEX): 0x41 7e\nDATA(ASCII): A~\n", "SET=PREDA~\n"},
        {"DATA(HEX): 00 41\n", "SET=PRED\n"},
        {"DATA(HEX):\n", "SET=PRED\n"},
    });
    // At most a hundred bytes.
    std::string hex;
    // 150 bytes are written, but only the first hundred are kept.
    for (int i = 0; i < 150; ++i)
        hex += " 41";
    EXPECT_EQ(convertDump("DATA(HEX):" + hex + "\nDATA(ASCII): A\n", {}), "SET=PRED" + std::string(100, 'A') + "\n");
}

TEST(StatwrightTranslators, PresetDataConsumesTheAsciiLine)
{
    // An ASCII line that would otherwise be read as an item.
    EXPECT_EQ(convertDump("DATA(HEX): 41\nDATA(ASCII): A\nLIGHT=1\n", {}), "SET=PREDA\nLIGHT=1\n");
    // Consumed covers both DATA lines but not the LF after the ASCII line.
    Converter c(normalise("DATA(HEX): 41 42\nDATA(ASCII): AB\nGCV=1\n"), {});
    const Translation t = c.translateGeneral(0);
    EXPECT_EQ(t.out, "SET=PREDAB");
    EXPECT_EQ(t.consumed, std::string("DATA(HEX): 41 42\nDATA(ASCII): AB").size());
}

TEST(StatwrightTranslators, NetworkItems)
{
    // A contiguous mask on the very next line becomes a prefix length; /0, /31, /32, gaps, a
    // truncated mask or an intervening line give the bare address.
    expectConversions({
        {"IP address [>> 192.168.001.100]\nSub net mask [>> 255.255.255.000]\n", "IPADR=192.168.001.100/24\n"},
        {"IP address [>> 10.000.000.001]\nSub net mask [>> 128.000.000.000]\n", "IPADR=10.000.000.001/1\n"},
        {"IP address [>> 10.000.000.001]\nSub net mask [>> 255.255.255.252]\n", "IPADR=10.000.000.001/30\n"},
        {"IP address [>> 10.000.000.001]\nSub net mask [>> 255.255.255.255]\n", "IPADR=10.000.000.001\n"},
        {"IP address [>> 10.000.000.001]\nSub net mask [>> 000.000.000.000]\n", "IPADR=10.000.000.001\n"},
        {"IP address [>> 10.000.000.001]\nSub net mask [>> 255.000.255.000]\n", "IPADR=10.000.000.001\n"},
        {"IP address [>> 10.000.000.001]\n", "IPADR=10.000.000.001\n"},
        {"IP address [>> 10.000.000.001]\nX\nSub net mask [>> 255.255.255.000]\n", "IPADR=10.000.000.001\n"},
        {"IP address [>> 10.000.000.001]\nSub net mask [>> 255.255\n", "IPADR=10.000.000.001\n"},
        {"IP address\n", ""},
        {"Default gateway  [>> 192.168.001.001]\n", "GWADR=192.168.001.001\n"},
        {"Service port [>> 9004]\n", "IPPORT=9004\n"},
        {"Service port\n", ""},
    });
}

TEST(StatwrightTranslators, SubnetMasksOfEveryLength)
{
    for (int bits = 0; bits <= 32; ++bits) {
        // Shifting by 32 would exceed the width of a 32-bit unsigned long, so 0 is special-cased;
        // bits = 24 gives 0xFFFFFF00, that is 255.255.255.000.
        const unsigned long v = bits == 0 ? 0 : (0xFFFFFFFFul << (32 - bits)) & 0xFFFFFFFFul;
        char mask[20];
        std::snprintf(mask, sizeof mask, "%03lu.%03lu.%03lu.%03lu", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF,
                      v & 0xFF);
        const std::string expected =
            "IPADR=1" + (bits >= 1 && bits <= 30 ? "/" + std::to_string(bits) : std::string()) + "\n";
        EXPECT_EQ(convertDump(std::string("IP address [>> 1]\nSub net mask [>> ") + mask + "]\n", {}), expected)
            << mask;
    }
}

TEST(StatwrightTranslators, KeyedValues)
{
    // The key inside parentheses, or a bare key before a colon, takes the value; spaces around the
    // colon and a trailing note do not matter.
    expectConversions({
        {"connection-retry(RTIME) : 30\n", "RTIME=30\n"},
        {"session-timeout (STOUT) : 60 (s)\n", "STOUT=60\n"},
        {"Send Barcode (IPBAR) : 1\n", "IPBAR=1\n"},
        {"Send Image (IPIMG):0\n", "IPIMG=0\n"},
        {"Send Image (IPIMG) :0\n", "IPIMG=0\n"},
        {"Send Image (IPIMG): 0\n", "IPIMG=0\n"},
        {"Send Barcode\n", ""},
        {"USBCOMPAT : 1\n", "USBCOMPAT=1\n"},
        {"USBCOMPAT:2(x)\n", "USBCOMPAT=2\n"},
    });
}

TEST(StatwrightTranslators, ImageAreaConsumesUpToWhereItStopped)
{
    // Consumed stops before " (x)", so the note is skipped without being translated.
    Converter c(normalise("IPFUNC=1 IPSX=0,IPSY=0,IPWX=640,IPWY=480 (x)\nGCV=1\n"), {});
    const Translation t = c.translateGeneral(0);
    EXPECT_EQ(t.out, "IPFUNC=1\nIPSX=0\nIPSY=0\nIPWX=640\nIPWY=480");
    EXPECT_EQ(t.consumed, std::string("IPFUNC=1 IPSX=0,IPSY=0,IPWX=640,IPWY=480").size());
}

TEST(StatwrightTranslators, SettingKeysComeFirst)
{
    KeyLists keys;
    // A setting key keeps only the leading digits of its value, so "HEAD=[STX]" gives "HEAD=" and
    // LABELTX is no longer emitted with LIGHT.
    keys.setting = {"MODE=", "HEAD=", "SCANMODE=", "LIGHT="};
    EXPECT_EQ(convertDump("MODE=2[STX]\nHEAD=[STX]\nSCANMODE=2 (0:xx 1:yy)\n"
                          "LIGHT=2 LABELTX=1\nMODE=4(x)\n",
                          keys),
              "MODE=2\nHEAD=\nSCANMODE=2\nLIGHT=2\nMODE=4\n");
}

} // namespace
} // namespace statwright
