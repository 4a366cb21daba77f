/*
 * Tests FixedFrame, which makes the simulator's pty answer correctly only when the line is set to
 * its own speed and stop bits and send garbled bytes otherwise. It records each command it heard
 * with the line it came on. parse reads the "speed,stop" text. The line test sets the slave side
 * of the pty like a serial port, asks for the version under two wrong settings and then the right
 * one, and compares replies and what was heard in that order.
 */
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "fixedframe.h"
#include "readersimulator.h"

namespace {

// Sets the slave side as a serial port would: speed and stop bits.
bool setLine(int fd, speed_t speed, bool twoStop)
{
    // cfmakeraw turns off echo and line editing, so the bytes pass through unchanged.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // Only the stop-bit flag is changed; the rest of the raw settings stay.
    tio.c_cflag = twoStop ? (tio.c_cflag | CSTOPB) : (tio.c_cflag & ~tcflag_t(CSTOPB));
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Writes the request, then reads the non-blocking descriptor while the event loop runs, so the
// simulator in this process can answer; it stops at count bytes or after 5 seconds with what has
// come.
QByteArray ask(int fd, const QByteArray& bytes, int count)
{
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return {};
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
            return got.size() >= count;
        },
        5000);
    return got;
}

} // namespace

TEST(FixedFrame, ParsesSpeedAndStopBits)
{
    const struct {
        const char* text;
        bool ok;
        qint32 speed;
        int stop;
    } cases[] = {
        {"9600,1", true, 9600, 1}, {"115200, 2", true, 115200, 2}, {"9600", false, 0, 0},
        {"9600,3", false, 0, 0},   {"x,1", false, 0, 0},           {"9600,N,8,1", false, 0, 0},
    };
    for (const auto& c : cases) {
        FixedFrame::Line line;
        EXPECT_EQ(FixedFrame::parse(c.text, line), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(line, (FixedFrame::Line{c.speed, c.stop})) << c.text;
        }
    }
    // Garbling keeps the length, 22 bytes in and 22 out, and leaves no "sys" in any letter case.
    const QByteArray garbled = FixedFrame::garbled("ReaderSim SysVer 1.05\r");
    EXPECT_EQ(garbled.size(), 22);
    EXPECT_FALSE(garbled.toLower().contains("sys"));
}

TEST(FixedFrame, AnswersOnlyOnItsOwnLine)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    sim.setFixedFrame(std::make_unique<FixedFrame>(FixedFrame::Line{9600, 1}));
    // O_NONBLOCK makes read return at once when nothing has come, and O_NOCTTY keeps the pty from
    // becoming this process's controlling terminal.
    const int fd = ::open(sim.ptySlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const QByteArray version = sim.versionReport() + "\r";

    ASSERT_TRUE(setLine(fd, B19200, false));
    const QByteArray wrongSpeed = ask(fd, "\r?ver\r", version.size());
    ASSERT_TRUE(setLine(fd, B9600, true));
    const QByteArray wrongStop = ask(fd, "\r?ver\r", version.size());
    ASSERT_TRUE(setLine(fd, B9600, false));
    const QByteArray own = ask(fd, "\r?ver\r", version.size());
    ::close(fd);

    EXPECT_EQ(wrongSpeed, FixedFrame::garbled(version));
    EXPECT_EQ(wrongStop, FixedFrame::garbled(version));
    EXPECT_EQ(own, version);
    // The heard list keeps the order of the three requests, each with the speed and stop bits it
    // came on.
    const QList<FixedFrame::Heard> heard = sim.fixedFrame()->heard();
    ASSERT_EQ(heard.size(), 3);
    EXPECT_EQ(heard[0].line, (FixedFrame::Line{19200, 1}));
    EXPECT_EQ(heard[1].line, (FixedFrame::Line{9600, 2}));
    EXPECT_EQ(heard[2].line, (FixedFrame::Line{9600, 1}));
    EXPECT_EQ(heard[2].command, "?ver");
}
