#pragma once

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

// The pieces of the macro language that need no running interpreter: line splitting, the
// escape passes, string lists, labels and values. Pure functions, so they can be tested on
// tables of text.
namespace MacroLanguage {

// The statements, in the order of the keyword table (the position is the statement number).
enum class Keyword {
    BREAK,
    CASE,
    END,
    GOTO,
    IF,
    INPUT,
    KEYWAIT,
    MESSAGE,
    PROTOCOL,
    REM,
    SEND,
    SPEED,
    TIMEOUT,
    UPLOAD,
    WAIT,
    WEND,
    WHILE,
    NSEND,
    GETBMP,
    IMGSAVE,
    SAVE,
    TIME,
    FOPEN,
    None
};
const QStringList& KeywordTable();
Keyword LookUpKeyword(const QString& firstWord);

// Element 0 is empty and the text's first line is element 1. Lines end at CR LF; text
// without a single CR LF is split at LF instead, so a script saved with Unix line ends still
// has lines.
QStringList SplitLines(const QString& text);
// Tabs become spaces, then the line is trimmed.
QString NormalizeLine(QString line);
// First word (up to the first space) and the text after that space.
void SplitStatement(const QString& line, QString& firstWord, QString& arguments);
bool IsComment(const QString& firstWord);

// The eight passes, each left to right, in the order \1B \% \" \' \r \n \t \\.
QString ReplaceEscapes(QString text);
// The quoted strings of a CASE or SEND, escapes replaced and CR LF added under the "+CRLF"
// rule; collection stops at `limit`.
QStringList QuotedStrings(const QString& arguments, int limit = 11);

// Index of the element where the progress bar ends: the first whose trimmed text begins with
// "END" in any case, or the element count.
int ProgressMaximum(const QStringList& elements);

struct Label {
    int index = 0;
    QString name; // empty for a line that holds a colon but is no named label
};
constexpr int kLabelSlots = 64;
constexpr int kLabelNameLength = 15;
// Fills at most 64 slots and empties the lines of named labels in `elements`.
std::vector<Label> ScanLabels(QStringList& elements);

// A value: a number or a text. An empty text never equals a number.
using Value = std::variant<double, QString>;
bool SameValue(const Value& a, const Value& b);
QString ValueText(const Value& v);
// The number a text starts with after leading blanks (digits, one decimal point); 0 if none.
double LeadingNumber(const QString& text);
// A value as stored: a number when the text begins with a digit, else the text.
Value StoredValue(const QString& text);
bool IsBlank(QChar c);
QString SkipBlanks(const QString& text);

} // namespace MacroLanguage
