/*
 * Table tests for SerialFrame::parse on "speed,parity,data,stop" text. Accepted text fills speed,
 * the parity letter in upper case, data bits and stop bits times ten. Rejected text must return
 * false and leave the frame untouched.
 */
#include <gtest/gtest.h>

#include "link/serialport.h"

namespace {

struct FrameCase {
    const char* text;
    bool ok;
    qint32 speed;
    char parity;
    int dataBits;
    // Stop bits times ten, so 1.5 is stored as 15.
    int stopBits10;
};

// gtest uses PrintTo to show each case by its text.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SerialFrameParse : public ::testing::TestWithParam<FrameCase> {};

TEST_P(SerialFrameParse, ReadsOrRejects)
{
    const FrameCase& c = GetParam();
    SerialFrame frame;
    frame.speed = 1; // a failed parse must leave the output alone
    const bool ok = SerialFrame::parse(QString::fromUtf8(c.text), frame);
    ASSERT_EQ(ok, c.ok) << c.text;
    if (!c.ok) {
        EXPECT_EQ(frame.speed, 1);
        return;
    }
    EXPECT_EQ(frame.speed, c.speed);
    EXPECT_EQ(frame.parity, c.parity);
    EXPECT_EQ(frame.dataBits, c.dataBits);
    EXPECT_EQ(frame.stopBits10, c.stopBits10);
}

// Accepted cases use parity N, E, O, M or S in either case, and stop bits of 1, 1.5 or 2. Rejected
// cases include a wrong field count, a speed that is not a number or not positive, a parity that
// is empty, unknown or two letters, data bits of 4 or 9, stop bits of 0, 3 or 2.5, and semicolons
// instead of commas.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialFrameParse,
    ::testing::Values(
        FrameCase{"9600,N,8,1", true, 9600, 'N', 8, 10}, FrameCase{"115200,n,8,1", true, 115200, 'N', 8, 10},
        FrameCase{"19200,E,7,1", true, 19200, 'E', 7, 10}, FrameCase{"9600,e,7,1.5", true, 9600, 'E', 7, 15},
        FrameCase{"4800,o,5,2", true, 4800, 'O', 5, 20}, FrameCase{"38400,M,6,1", true, 38400, 'M', 6, 10},
        FrameCase{"57600,s,8,2", true, 57600, 'S', 8, 20}, FrameCase{"", false, 0, 0, 0, 0},
        FrameCase{"9600", false, 0, 0, 0, 0}, FrameCase{"9600,N,8", false, 0, 0, 0, 0},
        FrameCase{"9600,N,8,1,1", false, 0, 0, 0, 0}, FrameCase{"fast,N,8,1", false, 0, 0, 0, 0},
        FrameCase{"0,N,8,1", false, 0, 0, 0, 0}, FrameCase{"-9600,N,8,1", false, 0, 0, 0, 0},
        FrameCase{"9600,X,8,1", false, 0, 0, 0, 0}, FrameCase{"9600,NE,8,1", false, 0, 0, 0, 0},
        FrameCase{"9600,,8,1", false, 0, 0, 0, 0}, FrameCase{"9600,N,4,1", false, 0, 0, 0, 0},
        FrameCase{"9600,N,9,1", false, 0, 0, 0, 0}, FrameCase{"9600,N,8,0", false, 0, 0, 0, 0},
        FrameCase{"9600,N,8,3", false, 0, 0, 0, 0}, FrameCase{"9600,N,8,2.5", false, 0, 0, 0, 0},
        FrameCase{"9600;N;8;1", false, 0, 0, 0, 0}));

} // namespace
