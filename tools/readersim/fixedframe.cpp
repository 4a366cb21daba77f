/*
 * Describes a serial line as speed and stop bits, parsed from "speed,stop" text or read from a
 * terminal's settings; records each command heard with its line and says whether that line matches
 * the reader's own, and garbles replies by flipping bits.
 */
#include "fixedframe.h"

#include <QStringList>

#include <termios.h>

namespace {

struct SpeedCode {
    speed_t code;
    qint32 speed;
};

constexpr SpeedCode kSpeeds[] = {{B300, 300},     {B600, 600},       {B1200, 1200},    {B2400, 2400},
                                 {B4800, 4800},   {B9600, 9600},     {B19200, 19200},  {B38400, 38400},
                                 {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};

} // namespace

bool FixedFrame::parse(const QString& text, Line& out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool speedOk = false;
    bool stopOk = false;
    const int speed = parts[0].trimmed().toInt(&speedOk);
    const int stop = parts[1].trimmed().toInt(&stopOk);
    // "9600, 2" gives {9600, 2}; another stop-bit count, a non-positive speed or a third field
    // fails and leaves `out` unchanged.
    if (!speedOk || !stopOk || speed <= 0 || (stop != 1 && stop != 2))
        return false;
    out = {speed, stop};
    return true;
}

FixedFrame::Line FixedFrame::lineOf(int fd)
{
    termios tio{};
    // A closed descriptor or failed read gives a default Line.
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return {};
    Line line;
    const speed_t code = ::cfgetospeed(&tio);
    // A speed code not in the table keeps Line's default speed.
    for (const SpeedCode& s : kSpeeds) {
        if (s.code == code)
            line.speed = s.speed;
    }
    line.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return line;
}

bool FixedFrame::hear(const QByteArray& command, const Line& line)
{
    m_heard.append({command, line});
    // Every command is recorded, but accepted only when both speed and stop bits match.
    return line == m_own;
}

QByteArray FixedFrame::garbled(const QByteArray& reply)
{
    QByteArray out = reply;
    // XOR with 0xA5 changes every byte ('A', 0x41, becomes 0xE4), and applying it twice restores
    // the reply.
    for (char& c : out)
        c = char(uchar(c) ^ 0xA5);
    return out;
}
