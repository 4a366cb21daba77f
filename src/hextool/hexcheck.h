#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

struct PictureStores;

// The block checks a reader can append to its messages, and the bookkeeping of the hex tool
// around them. Nothing here needs a widget, so the window only mirrors these fields.
namespace HexCheck {

// The numbers double as the index of the mode's button on the command bar, and are what the
// command bar's tag holds.
enum class Mode : int { None = 5, Lrc = 6, Sum128 = 7, Crc16 = 8 };

// Mode from the command bar's tag text; empty, 0 or anything unknown means none.
Mode ModeFromTag(const QString& tag);

uint8_t Lrc(QByteArrayView bytes);
uint8_t Sum128(QByteArrayView bytes);
// CRC-16/XMODEM: polynomial 0x1021, start 0, most significant bit first, no final XOR.
uint16_t Crc16Xmodem(QByteArrayView bytes);

struct Result {
    enum class Kind { Off, Ok, Ng, TooShort };
    Kind kind = Kind::Off;
    QString added;    // check text found at the end of the message
    QString computed; // check text computed over the covered bytes
    QString text;     // "LRC(BCC) OK" and the like; empty unless Ok or Ng
};

// Checks `message` as sent by the reader: byte 0 is the leading STX and is not covered, the
// check value ends the message.
Result CheckMessage(Mode mode, QByteArrayView message);

// One line of the dump: address box, hex box, ASCII box.
struct DumpRow {
    QString address;
    QString hex;
    QString ascii;
};
inline constexpr int kDumpRows = 20;
inline constexpr int kHeadTailBytes = 144; // 9 rows of 16 at each end of a long dump
inline constexpr int kFullDumpBytes = 304; // 19 rows of 16: beyond this the middle is elided

std::array<DumpRow, kDumpRows> DumpRows(QByteArrayView data);

// <date><time>\tLength = <n>\t<added>\t<computed>\r\n
// The line in the system's code page (`japaneseSetting` as in the program settings).
QByteArray LogLine(const QDateTime& when, qsizetype length, const QString& added, const QString& computed,
                   int japaneseSetting = -1);

// "<program folder>/<executable base name>.BCC"
QString DefaultLogPath();

// Appends `line`, creating the file when missing; failures are dropped on purpose, a check
// must never stop because its log could not be written.
void AppendLog(const QString& path, const QByteArray& line);

} // namespace HexCheck

// The main window's two operations on its capture stream, as the hex tool uses them.
// Copies the whole stream (the stream itself stays as it is).
QByteArray fncBUpdate(const PictureStores& state);
// Empties the stream.
void fncBClear(PictureStores& state);

// State of the hex tool: the copied bytes, the check mode, counters and the result fields.
class HexChecker {
public:
    enum class Colour { Normal, Blue, Red };

    HexChecker();

    // Byte buffer and n: the copy the dump and the checks work on.
    QByteArray buffer;

    QString modeTag; // command bar tag: "5".."8", empty at start
    HexCheck::Mode mode() const { return HexCheck::ModeFromTag(modeTag); }
    void setMode(HexCheck::Mode m) { modeTag = QString::number(static_cast<int>(m)); }

    // Result fields.
    QString len = QStringLiteral("0");
    QString charAdd;
    QString charCalc;
    QString resultText;
    Colour resultColour = Colour::Normal;

    // Counters.
    qint64 total = 0;
    qint64 ok = 0;
    qint64 ng = 0;

    // Last failure, hidden until the first one.
    bool lastFailureShown = false;
    QString lastLen;
    QString lastAdd;
    QString lastCalc;

    // Log switch ("non" / "Save") and where the failures go.
    bool logEnabled = false;
    QString logPath;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    int japaneseSetting = -1; // code page of the log line, as the program settings say

    // Runs the check of the current mode on `buffer` and books the outcome.
    void check();
    // Empties the buffer and the result fields; counters and the last failure stay.
    void clear();
    void resetCounters();

    std::array<HexCheck::DumpRow, HexCheck::kDumpRows> dump() const { return HexCheck::DumpRows(buffer); }
};
