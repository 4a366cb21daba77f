/*
 * Turns the reader's setup-test reply into display rows. Parse splits the reply at CR, trims
 * spaces and picks out shutter, gain, check count and per-filter lines by their prefixes. Lines
 * between the report header and the END mark are kept, padded to a fixed count, sorted by a hex
 * field and read as result rows from fixed columns. LeadingValue is the shared number reader, and
 * ReplyComplete tells the fetch when the reply's closing line has arrived.
 */
#include "commands/setupreport.h"

#include "app/filehelpers.h"

namespace setupreport {

namespace {

// A decimal field of a fixed-column line; 1-based first character.
long long Field(const QString& line, int first, int length) { return LeadingValue(line.mid(first - 1, length)); }

// Zero becomes an empty cell, so unset filters show blank.
QString BlankZero(long long v) { return v == 0 ? QString() : QString::number(v); }

QString HexAsDecimal(const QString& digits)
{
    bool ok = false;
    // Text that is not hex shows as "0"; "1F" shows as "31".
    const uint v = digits.trimmed().toUInt(&ok, 16);
    return QString::number(ok ? v : 0u);
}

std::optional<ResultRow> ReportRow(const QString& line)
{
    // Columns 10 to 14 hold the OK count. A zero or unreadable count drops the whole line, which
    // also drops the blank padding lines.
    const long long ok = Field(line, 10, 5);
    if (ok == 0)
        return std::nullopt;
    ResultRow row;
    row.ok = QString::number(ok);
    row.agc = QString::number(Field(line, 1, 3));
    row.shutt = QString::number(Field(line, 5, 2));
    // mid is 0-based: score is characters 31 to 38, time 40 to 47 and quality 49 to 56 in Field's
    // 1-based numbering.
    row.score = line.mid(30, 8);
    row.time = HexAsDecimal(line.mid(39, 8));
    row.quality = HexAsDecimal(line.mid(48, 8));
    for (int f = 0; f < 5; ++f)
        row.filters[f] = BlankZero(Field(line, 16 + 3 * f, 2));
    return row;
}

QString AfterEquals(const QString& line) { return QString::number(LeadingValue(line.mid(line.indexOf(u'=') + 1))); }

} // namespace

QStringList ResultRow::cells() const
{
    QStringList c{ok, agc, shutt, score, time, quality};
    for (const QString& f : filters)
        c << f;
    return c;
}

long long LeadingValue(const QString& text)
{
    qsizetype i = 0;
    // Skips blanks, takes one sign, then reads only ASCII digits. "  -42x" gives -42 and "abc"
    // gives 0.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        // Further digits are still consumed but no longer added once the value reaches 10^12, so
        // it cannot overflow.
        if (v < 1000000000000LL)
            v = v * 10 + text[i].digitValue();
    }
    return negative ? -v : v;
}

bool ReplyComplete(const QString& captured)
{
    static const QString kMark = QStringLiteral("Decode version = ");
    // The mark begins at the 37th of the last 64 characters.
    return QStringView(captured).right(64).mid(36, kMark.size()) == kMark;
}

Result Parse(const QString& reply)
{
    Result r;
    QStringList report;
    bool inReport = false;
    qsizetype from = 0;
    // Only CR ends a line; whatever follows the last CR is an unfinished line.
    for (qsizetype cr = reply.indexOf(u'\r'); cr >= 0; from = cr + 1, cr = reply.indexOf(u'\r', from)) {
        // The line keeps its CR; the trailing-space loop stops at it, and the prefix tests are
        // unaffected.
        QString line = reply.mid(from, cr - from + 1);
        while (line.startsWith(u' '))
            line.remove(0, 1);
        while (line.endsWith(u' '))
            line.chop(1);
        if (inReport) {
            if (line.startsWith(QLatin1String("********* END **********")))
                inReport = false;
            else if (report.size() < kReportLines)
                report << line;
            continue;
        }
        if (line.startsWith(QLatin1String("SHUTT="))) {
            // An out-of-range shutter choice leaves r.shutter at its default.
            const long long choice = LeadingValue(line.mid(6));
            if (choice >= 0 && choice < kShutterChoices)
                r.shutter = int(choice);
        } else if (line.startsWith(QLatin1String("AGC="))) {
            r.gain = AfterEquals(line);
        } else if (line.startsWith(QLatin1String("TESTIPN="))) {
            r.checkCount = AfterEquals(line);
        } else if (line.startsWith(QLatin1String("TESTIPM="))) {
            // nothing shows it
        } else if (line.startsWith(QLatin1String("TESTIP"))) {
            // Reached only after the TESTIPN and TESTIPM branches, so only the numbered filter
            // lines get here. Characters 7 and 8 give the row: "TESTIP05" becomes row 6.
            const long long nn = Field(line, 7, 2);
            if (nn < 0 || nn >= kFilterRows)
                continue; // the grid has rows for 00..63 only
            FilterRow row;
            row.row = int(nn) + 1;
            for (int f = 0; f < 5; ++f)
                row.cells[f] = BlankZero(Field(line, 10 + 3 * f, 2));
            r.filters << row;
        } else if (line.startsWith(QLatin1String("*** REPORT DATA ***"))) {
            inReport = true;
        }
    }
    // Padding gives the sort a full range of kReportLines; the empty lines later produce no row.
    while (report.size() < kReportLines)
        report << QString();
    SortByHexField(report, 0, kReportLines - 1);
    for (const QString& line : report) {
        // At most kResultRows rows are kept, taken in sorted order.
        if (r.rows.size() == kResultRows)
            break;
        if (std::optional<ResultRow> row = ReportRow(line))
            r.rows << *row;
    }
    return r;
}

} // namespace setupreport
