/*
 * Pure helpers for the hex tool: three block checks, a check of a reader message whose first byte
 * is not covered and whose check value ends it, the 20 rows of the dump, and the failure log line
 * and file. HexChecker ties them together. check runs CheckMessage on the copied buffer and turns
 * the result into text fields, colour and counters. An NG is also saved as the last failure and,
 * when the log switch is on, appended to the log file.
 */
#include "hextool/hexcheck.h"

#include "app/codepage.h"

#include "app/appstate.h"
#include "app/programpaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace HexCheck {

namespace {

// Keeps only the low byte and prints two uppercase digits, e.g. 10 gives "0A".
QString Hex2(unsigned v) { return QStringLiteral("%1").arg(v & 0xFFu, 2, 16, QLatin1Char('0')).toUpper(); }
QString Hex4(unsigned v) { return QStringLiteral("%1").arg(v & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper(); }
// Addresses keep the low 32 bits of the offset.
QString Hex8(qint64 v) { return QStringLiteral("%1").arg(static_cast<quint32>(v), 8, 16, QLatin1Char('0')).toUpper(); }

// One dump line of 16 bytes from offset `first`. Bytes past the end add two spaces to the hex
// text, to keep its width, and nothing to the ASCII text. Bytes outside printable ASCII show as
// '*'.
DumpRow Row(QByteArrayView data, qsizetype first)
{
    DumpRow row;
    row.address = Hex8(first);
    for (int i = 0; i < 16; ++i) {
        const qsizetype at = first + i;
        if (at < data.size()) {
            const auto b = static_cast<unsigned char>(data[at]);
            row.hex += Hex2(b);
            row.ascii += (b >= 0x20 && b <= 0x7E) ? QChar(b) : QChar(u'*');
        } else {
            row.hex += QStringLiteral("  ");
        }
        if (i == 7)
            row.hex += u':';
    }
    return row;
}

} // namespace

Mode ModeFromTag(const QString& tag)
{
    // Surrounding blanks are trimmed; text that is not a number converts to 0, which falls to
    // None.
    switch (tag.trimmed().toInt()) {
    case 6: return Mode::Lrc;
    case 7: return Mode::Sum128;
    case 8: return Mode::Crc16;
    default: return Mode::None;
    }
}

// XOR of all bytes; an empty view gives 0. Example: 0x41 ^ 0x42 = 0x03.
uint8_t Lrc(QByteArrayView bytes)
{
    uint8_t v = 0;
    for (char c : bytes)
        v ^= static_cast<uint8_t>(c);
    return v;
}

// Sum modulo 256, e.g. 0x41 + 0x42 = 0x83, and 0xFF + 0x02 wraps to 0x01.
uint8_t Sum128(QByteArrayView bytes)
{
    uint8_t v = 0;
    for (char c : bytes)
        v = static_cast<uint8_t>(v + static_cast<uint8_t>(c));
    return v;
}

uint16_t Crc16Xmodem(QByteArrayView bytes)
{
    // Masking after each shift keeps the register at 16 bits. The top bit is read before the shift
    // to decide whether to apply the polynomial. An empty view gives 0.
    uint32_t reg = 0;
    for (char c : bytes) {
        reg ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8;
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = reg & 0x8000u;
            reg = (reg << 1) & 0xFFFFu;
            if (top)
                reg ^= 0x1021u;
        }
    }
    return static_cast<uint16_t>(reg);
}

Result CheckMessage(Mode mode, QByteArrayView message)
{
    Result r;
    const qsizetype n = message.size();
    QString name;
    switch (mode) {
    // No mode gives kind Off with every text empty, so the checker counts nothing.
    case Mode::None: return r;
    case Mode::Lrc:
    case Mode::Sum128:
        name = mode == Mode::Lrc ? QStringLiteral("LRC(BCC)") : QStringLiteral("SUM128");
        // At least four bytes are needed. The covered bytes run from index 1 to n-2, leaving out
        // the STX and the one check byte. Example: 02 41 42 03 covers 41 42, LRC 03 matches the
        // added "03", and the result is "LRC(BCC) OK".
        if (n <= 3) {
            r.kind = Result::Kind::TooShort;
            return r;
        }
        {
            const QByteArrayView covered = message.sliced(1, n - 2);
            r.computed = Hex2(mode == Mode::Lrc ? Lrc(covered) : Sum128(covered));
            r.added = Hex2(static_cast<uint8_t>(message[n - 1]));
        }
        break;
    case Mode::Crc16:
        name = QStringLiteral("CRC16");
        // At least five bytes are needed. The last two bytes are read high byte first and are
        // compared with the four-digit CRC of bytes 1 to n-3.
        if (n <= 4) {
            r.kind = Result::Kind::TooShort;
            return r;
        }
        r.computed = Hex4(Crc16Xmodem(message.sliced(1, n - 3)));
        r.added = Hex2(static_cast<uint8_t>(message[n - 2])) + Hex2(static_cast<uint8_t>(message[n - 1]));
        break;
    }
    // Both sides come from Hex2/Hex4 as uppercase text of the same width, so a text comparison
    // matches the values.
    const bool ok = r.added == r.computed;
    r.kind = ok ? Result::Kind::Ok : Result::Kind::Ng;
    r.text = name + (ok ? QStringLiteral(" OK") : QStringLiteral(" NG"));
    return r;
}

std::array<DumpRow, kDumpRows> DumpRows(QByteArrayView data)
{
    std::array<DumpRow, kDumpRows> rows;
    const qsizetype n = data.size();
    // Under 304 bytes everything fits in 19 rows from offset 0. Example: 300 bytes fill rows 0–18,
    // and row 19 has only its address.
    if (n < kFullDumpBytes) {
        for (int r = 0; r < kDumpRows; ++r)
            rows[r] = Row(data, 16 * r);
        return rows;
    }
    // Long data shows the first 144 bytes, two rows holding only ":", and the last 144 bytes at
    // their real offsets. Example: for 1000 bytes the tail starts at 856, address "00000358".
    for (int r = 0; r < 9; ++r)
        rows[r] = Row(data, 16 * r);
    rows[9].address = rows[10].address = QStringLiteral(":");
    for (int k = 0; k < 9; ++k)
        rows[11 + k] = Row(data, n - kHeadTailBytes + 16 * k);
    return rows;
}

QByteArray LogLine(const QDateTime& when, qsizetype length, const QString& added, const QString& computed,
                   int japaneseSetting)
{
    // The user's own date and time formats, run together as the log has always been written.
    // Qt's long time format carries the zone name, which was never part of the line.
    const QLocale loc = QLocale::system();
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // Removes each run of "t" time-zone letters together with the blanks around it.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    const QString text = loc.toString(when.date(), QLocale::ShortFormat) +
                         loc.toString(when.time(), timeFormat.trimmed()) + QStringLiteral("\tLength = ") +
                         QString::number(length) + u'\t' + added + u'\t' + computed + QStringLiteral("\r\n");
    // Encoded in the code page that CodePage picks for the Japanese setting, not in UTF-8.
    return CodePage::forSystem(japaneseSetting).toBytes(text);
}

QString DefaultLogPath()
{
    QString base = QStringLiteral("Veltrim");
    // Without an application object, the fixed base name is used.
    if (QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return ProgramPaths::inProgramFolder(base + QStringLiteral(".BCC"));
}

void AppendLog(const QString& path, const QByteArray& line)
{
    QFile f(path);
    // A file that cannot be opened drops the line.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(line);
    f.close();
}

} // namespace HexCheck

// Returns a copy, so the capture stream keeps growing until fncBClear.
QByteArray fncBUpdate(const PictureStores& state) { return state.HexCaptureStream; }

void fncBClear(PictureStores& state) { state.HexCaptureStream.clear(); }

// The log path is fixed when the checker is built.
HexChecker::HexChecker() : logPath(HexCheck::DefaultLogPath()) {}

void HexChecker::check()
{
    using Kind = HexCheck::Result::Kind;
    const HexCheck::Result r = HexCheck::CheckMessage(mode(), buffer);
    // The length is always updated, even when the message is too short to check.
    len = QString::number(buffer.size());
    if (r.kind != Kind::TooShort) { // too little data leaves the last values standing
        charAdd = r.added;
        charCalc = r.computed;
    }
    switch (r.kind) {
    case Kind::Off:
        resultText.clear();
        resultColour = Colour::Normal;
        return;
    case Kind::TooShort:
        // With nothing counted yet an "ERROR" would only puzzle; keep the label empty then.
        resultText = total == 0 ? QString() : QStringLiteral("ERROR");
        resultColour = Colour::Normal;
        return;
    case Kind::Ok:
        // Only OK and NG reach the counters; Off and TooShort return above without counting.
        ++total;
        ++ok;
        resultText = r.text;
        resultColour = Colour::Blue;
        return;
    case Kind::Ng:
        ++total;
        ++ng;
        resultText = r.text;
        resultColour = Colour::Red;
        // Keeps a copy of this failure. clear leaves it alone, so it stays on screen until a later
        // NG replaces it.
        lastAdd = charAdd;
        lastCalc = charCalc;
        lastLen = len;
        lastFailureShown = true;
        if (logEnabled)
            HexCheck::AppendLog(logPath, HexCheck::LogLine(clock(), buffer.size(), charAdd, charCalc, japaneseSetting));
        return;
    }
}

void HexChecker::clear()
{
    // The mode, counters, last failure and log switch are left as they are.
    buffer.clear();
    len = QStringLiteral("0");
    charAdd.clear();
    charCalc.clear();
    resultText.clear();
    resultColour = Colour::Normal;
}

void HexChecker::resetCounters() { total = ok = ng = 0; }
