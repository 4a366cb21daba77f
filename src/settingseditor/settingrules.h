#pragma once

#include <QString>
#include <cstdint>

// The checks the settings window applies to its text boxes when they lose the focus. Each
// takes the box's text and returns the text the box shows afterwards.
namespace SettingRules {

// The number a box's text starts with, like the reader's own parser reads it: leading blanks
// and an optional sign, then digits up to the first other character; no digits gives 0. A
// number too long for 64 bits saturates instead of wrapping.
int64_t LeadingNumber(const QString& text);

// "Reading Digits" / "Edit Digits": 1..2047.
inline constexpr int kDigitsMin = 1;
inline constexpr int kDigitsMax = 2047;
QString ClampDigits(const QString& text);

// Test mode "number of reads": at least 10, a multiple of 10 (a half rounds to the even
// ten), and at most kReadsMax so that a long number cannot overflow the reader's field.
inline constexpr int kReadsMin = 10;
inline constexpr int kReadsMax = 9990;
QString RoundReads(const QString& text);

// Continue mode "Read Interval": at most 999. Values below 10 are seconds, the rest ms.
QString ClampReadInterval(const QString& text);
QString ReadIntervalUnit(const QString& text);

// "Label number" (SYNC mode and tab Option): 1..4.
QString ClampLabels(const QString& text);

// "Decode Timeout" and "Repetition Time": at most 10000 ms.
QString ClampTimeout(const QString& text);

// Camera Gain: 0..255. An empty box stays empty (it is then not sent).
QString ClampGain(const QString& text);

// Character-code boxes of tab Option: the last two characters of "00" + the trimmed text.
QString TwoHexDigits(const QString& text);
// The character a two-digit code box stands for in the label's preview.
QChar CodeCharacter(const QString& code);

} // namespace SettingRules
