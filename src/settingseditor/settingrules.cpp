/*
 * Implements the focus-out checks, each built on LeadingNumber, so that text such as " 12abc"
 * counts as 12. Most rules return the typed text unchanged when its number is in range, and a
 * replacement number only when it is not.
 */
#include "settingseditor/settingrules.h"

#include <algorithm>
#include <limits>

namespace SettingRules {

int64_t LeadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        // value*10+digit would exceed kMax exactly when value > (kMax-digit)/10; once value
        // reaches kMax the test stays true, so later digits keep it at kMax.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

QString ClampDigits(const QString& text)
{
    const int64_t v = LeadingNumber(text);
    if (v > kDigitsMax)
        return QString::number(kDigitsMax);
    if (v < kDigitsMin)
        return QString::number(kDigitsMin);
    return text;
}

QString RoundReads(const QString& text)
{
    const int64_t v = LeadingNumber(text);
    if (v < kReadsMin)
        return QString::number(kReadsMin);
    if (v >= kReadsMax)
        return QString::number(kReadsMax);
    // Rounds half to the even ten: 25 gives 20, 35 gives 40, 26 gives 30, 9985 gives 9980.
    int64_t tens = v / 10;
    const int64_t rest = v % 10;
    if (rest > 5 || (rest == 5 && tens % 2 != 0))
        ++tens;
    return QString::number(tens * 10);
}

QString ClampReadInterval(const QString& text) { return LeadingNumber(text) > 999 ? QStringLiteral("999") : text; }

QString ReadIntervalUnit(const QString& text)
{
    return LeadingNumber(text) < 10 ? QStringLiteral("sec") : QStringLiteral("m sec");
}

// Unlike the other clamps this always rewrites the text as a number, so "2x" becomes "2" and an
// empty box becomes "1".
QString ClampLabels(const QString& text) { return QString::number(std::clamp<int64_t>(LeadingNumber(text), 1, 4)); }

QString ClampTimeout(const QString& text) { return LeadingNumber(text) > 10000 ? QStringLiteral("10000") : text; }

QString ClampGain(const QString& text)
{
    if (text.trimmed().isEmpty())
        return text;
    const int64_t v = LeadingNumber(text);
    if (v > 255)
        return QStringLiteral("255");
    if (v < 0)
        return QStringLiteral("0");
    return text;
}

// Example: "A" gives "0A", "" gives "00", "123" gives "23".
QString TwoHexDigits(const QString& text) { return (QStringLiteral("00") + text.trimmed()).right(2); }

QChar CodeCharacter(const QString& code)
{
    bool ok = false;
    const uint v = code.toUInt(&ok, 16);
    // Only the low byte is kept, so "1FF" shows the character 0xFF; text that does not parse as
    // hexadecimal, including an empty box, shows '?'.
    return ok ? QChar(char16_t(v & 0xFF)) : QChar(u'?');
}

} // namespace SettingRules
