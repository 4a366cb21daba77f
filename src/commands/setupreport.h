#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The reader's setup-test result, as it answers "?TESTIP": a few settings lines, the filter
// settings it tried and a block of report lines, one per combination, in fixed columns.
namespace setupreport {

inline constexpr int kShutterChoices = 8; // entries of the shutter list
inline constexpr int kFilterRows = 64;    // data rows of the filter grid
inline constexpr int kResultRows = 25;    // data rows of the result grid
inline constexpr int kReportLines = 193;  // report lines kept

// One row of the filter grid: its row number (1..64) and five cells, blank for 0.
struct FilterRow {
    int row = 0;
    std::array<QString, 5> cells;
};

// One row of the result grid, in its column order after the row number.
struct ResultRow {
    QString ok;
    QString agc;
    QString shutt;
    QString score; // the 8 hexadecimal characters as sent
    QString time;  // decimal
    QString quality;
    std::array<QString, 5> filters; // blank for 0
    QStringList cells() const;      // columns 1..11
};

struct Result {
    std::optional<int> shutter; // index into the shutter list
    std::optional<QString> gain;
    std::optional<QString> checkCount;
    QList<FilterRow> filters;
    QList<ResultRow> rows; // ascending score, only combinations that read at least once
};

// The leading decimal number of `text` after leading blanks, 0 when there is none.
long long LeadingValue(const QString& text);

// The reply is complete once it ends with "Decode version = " and 11 more characters.
bool ReplyComplete(const QString& captured);

// Reads a whole "?TESTIP" reply. Lines end with CR alone; values that do not fit the grids or
// the shutter list are left out rather than written past them.
Result Parse(const QString& reply);

} // namespace setupreport
