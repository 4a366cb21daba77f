/*
 * Turns macro script text into numbered lines, statements, labels and values without a running
 * interpreter. Text is split into lines counted from 1. Each line has its tabs made spaces, is
 * trimmed and is split into a first word and its arguments. The first word is then matched against
 * the keyword table or recognised as a comment, and quoted arguments go through the escape passes.
 * Labels are collected before a run, with their lines blanked. A value is a number or a text, and
 * StoredValue chooses between them by the first character.
 */
#include "macro/macrolanguage.h"

#include <cmath>

namespace MacroLanguage {

const QStringList& KeywordTable()
{
    // Each word's position must equal the Keyword enumerator of the same name, because
    // LookUpKeyword casts the index straight to Keyword; inserting or reordering a word shifts
    // every statement number after it.
    static const QStringList table = {
        "BREAK",    "CASE",  "END",    "GOTO",    "IF",      "INPUT",  "KEYWAIT", "MESSAGE",
        "PROTOCOL", "REM",   "SEND",   "SPEED",   "TIMEOUT", "UPLOAD", "WAIT",    "WEND",
        "WHILE",    "NSEND", "GETBMP", "IMGSAVE", "SAVE",    "TIME",   "FOPEN",
    };
    return table;
}

Keyword LookUpKeyword(const QString& firstWord)
{
    // Only the looked-up word is uppercased, so the table entries must stay uppercase. Example:
    // "send" becomes "SEND" at index 10 and gives Keyword::SEND.
    const int i = KeywordTable().indexOf(firstWord.toUpper());
    return i < 0 ? Keyword::None : static_cast<Keyword>(i);
}

QStringList SplitLines(const QString& text)
{
    const QString separator = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Prepending one separator makes split yield an empty element 0, so the first line lands at
    // index 1. Example: "A\nB" becomes "\nA\nB" and splits to {"", "A", "B"}. Text holding both CR
    // LF and lone LF is split only at CR LF, so a lone LF stays inside its line.
    return (separator + text).split(separator);
}

QString NormalizeLine(QString line)
{
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return line.trimmed();
}

void SplitStatement(const QString& line, QString& firstWord, QString& arguments)
{
    // Only a space separates the words, so tabs must already have been turned into spaces; the
    // arguments keep any further spaces as they are.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0) {
        firstWord = line;
        arguments.clear();
    } else {
        firstWord = line.left(space);
        arguments = line.mid(space + 1);
    }
}

bool IsComment(const QString& firstWord)
{
    // The REM test looks only at the first three letters, so any word beginning with REM, such as
    // REMARK, also counts as a comment.
    return firstWord.startsWith(QLatin1Char(';')) || firstWord.startsWith(QLatin1Char('\'')) ||
           firstWord.left(3).toUpper() == QLatin1String("REM");
}

QString ReplaceEscapes(QString text)
{
    // QString::replace scans left to right and resumes after what it inserted, which is
    // exactly one pass; the order of the passes is what makes "\\r" give a backslash and CR.
    static const struct {
        const char* from;
        QChar to;
    } passes[] = {
        {"\\1B", QChar(0x1B)},      {"\\%", QLatin1Char('%')},  {"\\\"", QLatin1Char('"')}, {"\\'", QLatin1Char('\'')},
        {"\\r", QLatin1Char('\r')}, {"\\n", QLatin1Char('\n')}, {"\\t", QLatin1Char('\t')}, {"\\\\", QLatin1Char('\\')},
    };
    // Because the backslash pass comes last, the backslashes it produces are never read as the
    // start of another escape.
    for (const auto& p : passes)
        text.replace(QLatin1String(p.from), QString(p.to));
    return text;
}

QStringList QuotedStrings(const QString& arguments, int limit)
{
    QStringList strings;
    qsizetype from = 0;
    // At most limit strings are taken. An opening quote without a closing one ends the scan, and
    // text between strings is skipped.
    while (strings.size() < limit) {
        const qsizetype open = arguments.indexOf(QLatin1Char('"'), from);
        if (open < 0)
            break;
        const qsizetype close = arguments.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        QString s = ReplaceEscapes(arguments.mid(open + 1, close - open - 1));
        // The +CRLF search covers everything after this closing quote, not just the text up to the
        // next string. Example: "A" "B"+CRLF gives "A\r\n" and "B\r\n".
        if (arguments.indexOf(QLatin1String("+CRLF"), close + 1) >= 0)
            s += QLatin1String("\r\n");
        strings << s;
        from = close + 1;
    }
    return strings;
}

int ProgressMaximum(const QStringList& elements)
{
    for (int i = 0; i < elements.size(); ++i) {
        // Leading spaces are ignored, and any element that starts with END in any case counts, a
        // line such as ENDING included.
        if (elements[i].trimmed().left(3).toUpper() == QLatin1String("END"))
            return i;
    }
    return int(elements.size());
}

std::vector<Label> ScanLabels(QStringList& elements)
{
    std::vector<Label> labels;
    for (int i = 0; i < elements.size(); ++i) {
        const QString& raw = elements[i];
        if (raw.isEmpty())
            continue;
        const qsizetype colon = raw.indexOf(QLatin1Char(':'));
        // Lines without a colon are skipped, and once 64 labels are held every further line is
        // skipped too.
        if (colon < 0 || labels.size() >= kLabelSlots)
            continue;
        const qsizetype q1 = raw.indexOf(QLatin1Char('"'));
        const qsizetype q2 = q1 < 0 ? -1 : raw.indexOf(QLatin1Char('"'), q1 + 1);
        // A colon lying between the line's first pair of quotes belongs to a string, so the line
        // is not taken as a label.
        if (q1 >= 0 && q2 >= 0 && colon > q1 && colon < q2)
            continue;
        Label label;
        label.index = i;
        const QString line = NormalizeLine(raw);
        if (line.endsWith(QLatin1Char(':')))
            label.name = line.chopped(1);
        else if (line.startsWith(QLatin1Char(':')))
            label.name = line.mid(1);
        // Example: "Loop:" gives the name "Loop" and an emptied line. "WAIT 1:2" is still
        // recorded, but with an empty name and its text left intact.
        if (!label.name.isEmpty() || line.endsWith(QLatin1Char(':')) || line.startsWith(QLatin1Char(':'))) {
            // Names are cut to 15 characters, so two labels that differ only after that end up
            // with the same name.
            label.name.truncate(kLabelNameLength);
            elements[i].clear();
        }
        labels.push_back(label);
    }
    return labels;
}

bool SameValue(const Value& a, const Value& b)
{
    // Different alternatives never match, so the number 0 and the text "0" differ.
    if (a.index() != b.index())
        return false;
    if (const double* x = std::get_if<double>(&a))
        return *x == std::get<double>(b);
    return std::get<QString>(a) == std::get<QString>(b);
}

QString ValueText(const Value& v)
{
    if (const double* x = std::get_if<double>(&v))
        return QString::number(*x, 'g', 15);
    return std::get<QString>(v);
}

// Every code point up to 32, control characters included, counts as a blank.
bool IsBlank(QChar c) { return c.unicode() <= 32; }

QString SkipBlanks(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.mid(i);
}

double LeadingNumber(const QString& text)
{
    const QString t = SkipBlanks(text);
    qsizetype end = 0;
    bool point = false;
    // Collects digits and at most one point. Signs and exponents stop the scan, so "-3" gives 0
    // and "1e5" gives 1.
    while (end < t.size() &&
           ((t[end] >= QLatin1Char('0') && t[end] <= QLatin1Char('9')) || (!point && t[end] == QLatin1Char('.')))) {
        point = point || t[end] == QLatin1Char('.');
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

Value StoredValue(const QString& text)
{
    // Only a leading digit makes a number, so "-5", ".5" and " 5" stay text. Example: "12abc" is
    // stored as 12.
    if (!text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))
        return LeadingNumber(text);
    return text;
}

} // namespace MacroLanguage
