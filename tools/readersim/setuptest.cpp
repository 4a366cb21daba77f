/*
 * Answers the reader's setup-test commands and builds the fixed "?TESTIP" reply. handle matches
 * the upper-cased command, records which test runs and which ending was chosen, and fills `out`
 * with the unframed reply. Reply assembles that reply from CR-ended lines, and ReportLine lays out
 * each line of the report block.
 */
#include "setuptest.h"

#include <QList>

namespace {

// Upper-case hex, zero-padded to eight digits; for example, 255 gives "000000FF".
QByteArray Hex8(quint32 v) { return QByteArray::number(v, 16).toUpper().rightJustified(8, '0'); }

// Pads with zeros but never cuts, so 123 at width 2 stays "123".
QByteArray Dec(int v, int width) { return QByteArray::number(v).rightJustified(width, '0'); }

} // namespace

// With gain 100, shutter 0 and ok 1, the line starts "100 00       1", which puts ok right-aligned
// in columns 10-14.
QByteArray SetupTestSim::ReportLine(int gain, int shutter, int ok, const int (&filters)[5], quint32 score, quint32 time,
                                    quint32 quality)
{
    // gain 1-3, shutter 5-6, OK 10-14, filters 16-17 … 28-29, score 31-38, time 40-47,
    // quality 49-56
    QByteArray line = Dec(gain, 3) + ' ' + Dec(shutter, 2) + "   " + QByteArray::number(ok).rightJustified(5, ' ');
    // Each filter takes a space and two digits, so the fifth one ends at column 29.
    for (int f : filters)
        line += ' ' + Dec(f, 2);
    line += ' ' + Hex8(score) + ' ' + Hex8(time) + ' ' + Hex8(quality);
    return line;
}

QByteArray SetupTestSim::Reply(bool complete)
{
    QList<QByteArray> lines{"SHUTT=3", "AGC=180", "TESTIPN=48", "TESTIPM=2"};
    // Filter settings rows 00..05.
    for (int row = 0; row < 6; ++row) {
        QByteArray line = "TESTIP" + Dec(row, 2);
        for (int f = 0; f < 5; ++f)
            line += ' ' + Dec((row + f) % 3 == 0 ? 0 : row * 2 + f, 2);
        lines << line;
    }
    lines << "*** REPORT DATA ***";
    for (int i = 0; i < 30; ++i) {
        // Every fifth line from the first and from the fourth reads the code: 12 of 30.
        const int ok = (i % 5 == 0 || i % 5 == 3) ? 1 + (i * 7) % 20 : 0;
        const int filters[5] = {i % 4, 0, (i * 3) % 10, 0, i % 2 ? 5 : 0};
        const quint32 score = quint32(i + 1) * 2654435761u; // scattered, all different
        // Gain cycles 100..170 and shutter 0..7; time and quality rise by 3 and 1 per line.
        lines << ReportLine(100 + 10 * (i % 8), i % 8, ok, filters, score, 100 + 3 * quint32(i), 50 + quint32(i));
    }
    lines << "********* END **********";
    if (complete)
        lines << "Decode version = 1.05.00.00"; // ten characters and the CR make the 11
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + '\r';
    return out;
}

bool SetupTestSim::handle(const QByteArray& upper, QByteArray& out)
{
    // mid(5) drops "TEST=", so running() holds "SETUP", "SETUP2" or "SETUP_ZQIM70".
    if (upper == "TEST=SETUP" || upper == "TEST=SETUP2" || upper == "TEST=SETUP_ZQIM70") {
        m_running = upper.mid(5);
        out = "OK\r";
    } else if (upper == "TEST=STOP") {
        m_running.clear();
        out = "OK\r";
    } else if (upper == "?TESTIP") {
        // The ending was chosen earlier by setEnding or by "SIM:TESTIP=…".
        out = Reply(m_ending == Ending::Complete);
    } else if (upper == "SIM:TESTIP=END" || upper == "SIM:TESTIP=NOEND") {
        // "END" does not end with "NOEND", so it selects Complete.
        m_ending = upper.endsWith("NOEND") ? Ending::Never : Ending::Complete;
        out = "OK\r";
    } else {
        // `out` is left untouched, so the caller can offer the command elsewhere.
        return false;
    }
    return true;
}
