#include "link/rxtext.h"

#include <algorithm>

namespace RxText {

QString ForPlainView(QString text)
{
    text.remove(QChar(0));
    text.remove(u'\n');
    text.replace(u'\r', QStringLiteral("\r\n"));
    return text;
}

namespace {
bool HiddenInPlainView(char16_t u) { return (u < 32 && u != u'\t' && u != u'\r' && u != u'\n') || u == 127; }
} // namespace

QString DrawnInPlainView(const QString& shown)
{
    // Most text has no such characters; hand it on without a copy then.
    const auto first =
        std::find_if(shown.cbegin(), shown.cend(), [](QChar c) { return HiddenInPlainView(c.unicode()); });
    if (first == shown.cend())
        return shown;
    QString out;
    out.reserve(shown.size());
    for (const QChar c : shown)
        if (!HiddenInPlainView(c.unicode()))
            out += c;
    return out;
}

namespace {
// Shown as a red "[XX]" tag in the control-code view.
bool IsTagged(char16_t u) { return (u < 32 && u != u'\r' && u != u'\n') || u == 127; }
} // namespace

qsizetype ControlViewLength(const QString& text)
{
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u != u'\n')
            n += IsTagged(u) ? 4 : 1;
    }
    return n;
}

QVector<Run> ForControlView(QString text)
{
    text.remove(u'\n');
    text.replace(u'\r', QStringLiteral("\r\n"));
    QVector<Run> runs;
    QString normal;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        const bool control = IsTagged(u);
        if (!control) {
            normal += c;
            continue;
        }
        if (!normal.isEmpty()) {
            runs.push_back({normal, false});
            normal.clear();
        }
        runs.push_back({QStringLiteral("[%1]").arg(u, 2, 16, QLatin1Char('0')).toUpper(), true});
    }
    if (!normal.isEmpty())
        runs.push_back({normal, false});
    return runs;
}

int CountTerminators(const QString& text, const QString& terminator)
{
    return TerminatorCounter().feed(text, terminator);
}

namespace {
// How much of the rest is kept. A removal only exposes text this far back after this many
// unfinished terminators in a row, which is noise rather than replies.
constexpr qsizetype kRestKept = 64;
} // namespace

int TerminatorCounter::feed(const QString& text, const QString& terminator)
{
    if (terminator.isEmpty()) { // nothing to acknowledge
        reset();
        return 0;
    }
    if (terminator != m_terminator) {
        reset();
        m_terminator = terminator;
    }
    // Removing each terminator as its last character arrives is the "remove and look again"
    // rule applied as the text grows, so the count is the same however the text is cut.
    int count = 0;
    for (const QChar c : text) {
        m_rest += c;
        if (m_rest.endsWith(terminator)) {
            m_rest.chop(terminator.size());
            ++count;
        }
        // Cut by the same rule at every character, so the split into pieces cannot matter.
        if (m_rest.size() > 2 * kRestKept)
            m_rest.remove(0, m_rest.size() - kRestKept);
    }
    return count;
}

void TerminatorCounter::reset()
{
    m_rest.clear();
    m_terminator.clear();
}

} // namespace RxText
