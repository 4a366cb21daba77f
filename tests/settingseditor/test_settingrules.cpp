/*
 * Pins down the SettingRules helpers that turn text typed into a field into the text the field
 * keeps. Each test pairs typed input with the expected result, covering empty input, out-of-range
 * values and numbers too long for a 64-bit integer.
 */
#include "settingseditor/settingrules.h"

#include <gtest/gtest.h>

namespace R = SettingRules;

namespace {
struct Case {
    const char* in;
    const char* out;
};
} // namespace

// Leading spaces are skipped, trailing junk is ignored, a minus sign is honored, and text without
// digits gives 0.
TEST(SettingRules, LeadingNumberReadsLikeTheReader)
{
    EXPECT_EQ(R::LeadingNumber("25"), 25);
    EXPECT_EQ(R::LeadingNumber("  12ab"), 12);
    EXPECT_EQ(R::LeadingNumber("abc"), 0);
    EXPECT_EQ(R::LeadingNumber(""), 0);
    EXPECT_EQ(R::LeadingNumber("-7"), -7);
    // Far more digits than 64 bits hold: saturates instead of wrapping to a small or negative value.
    EXPECT_EQ(R::LeadingNumber("99999999999999999999999999"), std::numeric_limits<int64_t>::max());
}

TEST(SettingRules, DigitBoxesClampTo1And2047)
{
    const Case cases[] = {{"5000", "2047"}, {"0", "1"},       {"", "1"},  {"2047", "2047"},
                          {"1", "1"},       {"2048", "2047"}, {"6", "6"}, {"123456789012345678901234", "2047"}};
    for (const Case& c : cases)
        EXPECT_EQ(R::ClampDigits(c.in), c.out) << c.in;
}

// 25 becomes 20 and 35 becomes 40, so a tie goes to the even ten. Values under 10 rise to 10, and
// anything above 9990 is capped at 9990.
TEST(SettingRules, NumberOfReadsRoundsToTensHalfToEvenAndIsClamped)
{
    const Case cases[] = {
        {"25", "20"},
        {"35", "40"},
        {"7", "10"},
        {"0", "10"},
        {"", "10"},
        {"10", "10"},
        {"14", "10"},
        {"16", "20"},
        {"45", "40"},
        {"55", "60"},
        {"100", "100"},
        {"9985", "9980"},
        {"9990", "9990"},
        {"9995", "9990"},
        {"12345", "9990"},
        // A number too long for any integer no longer overflows: it is clamped to the field.
        {"99999999999999999999999", "9990"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::RoundReads(c.in), c.out) << c.in;
}

TEST(SettingRules, ReadIntervalClampAndUnit)
{
    EXPECT_EQ(R::ClampReadInterval("1000"), "999");
    EXPECT_EQ(R::ClampReadInterval("999"), "999");
    EXPECT_EQ(R::ClampReadInterval("5"), "5");
    // The unit switches at 10: 10 and above reads as m sec, and 9 as sec.
    EXPECT_EQ(R::ReadIntervalUnit("12"), "m sec");
    EXPECT_EQ(R::ReadIntervalUnit("10"), "m sec");
    EXPECT_EQ(R::ReadIntervalUnit("9"), "sec");
}

TEST(SettingRules, LabelsTimeoutsGain)
{
    const Case labels[] = {{"0", "1"}, {"1", "1"}, {"4", "4"}, {"5", "4"}, {"", "1"}, {"3x", "3"}};
    for (const Case& c : labels)
        EXPECT_EQ(R::ClampLabels(c.in), c.out) << c.in;
    EXPECT_EQ(R::ClampTimeout("10001"), "10000");
    EXPECT_EQ(R::ClampTimeout("10000"), "10000");
    EXPECT_EQ(R::ClampTimeout("50"), "50");
    EXPECT_EQ(R::ClampGain("256"), "255");
    EXPECT_EQ(R::ClampGain("200"), "200");
    // Empty gain text stays empty instead of being clamped to a number.
    EXPECT_EQ(R::ClampGain(""), "");
}

TEST(SettingRules, CharacterCodes)
{
    // Input is trimmed, then the last two characters are kept or padded on the left with 0, so
    // "ABC" keeps "BC".
    EXPECT_EQ(R::TwoHexDigits("A"), "0A");
    EXPECT_EQ(R::TwoHexDigits(""), "00");
    EXPECT_EQ(R::TwoHexDigits(" 3F "), "3F");
    EXPECT_EQ(R::TwoHexDigits("ABC"), "BC");
    EXPECT_EQ(R::CodeCharacter("3F"), QChar('?'));
    EXPECT_EQ(R::CodeCharacter("41"), QChar('A'));
}
