/*
 * Drives the hex dump window through its widgets, menus, keys and mouse, with a recording host
 * standing in for the main window and a shared AppState holding the captured stream. Each test
 * gets a fresh fixture, so stream, counters and host records start empty. Data is fed through
 * CaptureChunk. A check mode is then picked by button, menu action or RunKey tag, and the result
 * label, counters and dump rows are read back by object name.
 */
#include "children.h"
#include "app/appstate.h"
#include "hextool/frmhex.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Records each call the window makes on its host, so tests can check what was sent, which keys
// were passed on and how often the main window was raised.
struct FakeHost : HexToolHost {
    QList<QByteArray> sent;
    QList<std::pair<int, Qt::KeyboardModifiers>> keys;
    int activations = 0;
    void fncTxChar(const QByteArray& bytes) override { sent << bytes; }
    void FunctionKey(int key, Qt::KeyboardModifiers m) override { keys.append({key, m}); }
    void ActivateMainWindow() override { ++activations; }
};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

class HexWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the failure log into the temporary directory so no test writes beside the
        // program. The window is shown because capture only runs while it is visible.
        hex.checker().logPath = dir.filePath("Veltrim.BCC");
        hex.show();
    }
    // What the receive path does with a chunk.
    void receive(const QByteArray& chunk) { hex.CaptureChunk(chunk); }

    // Members are built in declaration order, so state and host exist before hex takes them, and
    // hex is destroyed first.
    QTemporaryDir dir;
    AppState state;
    FakeHost host;
    frmHEX hex{state, host};
};

} // namespace

TEST_F(HexWindow, TitleHeadingsAndStartState)
{
    EXPECT_EQ(hex.windowTitle(), "Hex Dump");
    EXPECT_EQ(hex.objectName(), "frmHEX");
    EXPECT_FALSE(hex.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(hex.findChild<QLabel*>("lblHeadHex")->text(), "+0+1+2+3+4+5+6+7:+8+9+A+B+C+D+E+F");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtTotal")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtOK")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtNG")->text(), "0");
    EXPECT_EQ(Child<QLabel>(hex, "txtAddress19")->text(), "00000130");
    EXPECT_FALSE(Child<QFrame>(hex, "fraLastFailure")->isVisible());
    EXPECT_EQ(Child<QToolButton>(hex, "cmdLRC")->toolTip(), "LRC(BBC)");
    EXPECT_EQ(Child<QAction>(hex, "mnuLRC")->property("tag").toString(), "##LRC##");
}

TEST_F(HexWindow, StreamGrowsOnlyWhileVisible)
{
    // "ab" arrives while shown, "cd" while hidden and "ef" after showing again; only the visible
    // chunks reach the stream, giving "abef".
    receive("ab");
    hex.hide();
    EXPECT_FALSE(hex.IsCapturing());
    receive("cd");
    hex.show();
    receive("ef");
    EXPECT_EQ(state.HexCaptureStream, "abef");
}

TEST_F(HexWindow, LrcOkThenNg)
{
    // LRC is taken over the bytes between the leading 0x02 and the last byte: 0x41 ^ 0x42 ^ 0x43 =
    // 0x40, which matches the trailing 0x40.
    receive(Bytes({0x02, 0x41, 0x42, 0x43, 0x40}));
    Child<QToolButton>(hex, "cmdLRC")->click();
    EXPECT_EQ(Child<QToolBar>(hex, "tlbHex")->property("tag").toString(), "6");
    EXPECT_TRUE(Child<QToolButton>(hex, "cmdLRC")->isChecked());
    EXPECT_FALSE(Child<QToolButton>(hex, "cmdNon")->isChecked());
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->text(), "LRC(BCC) OK");
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(Child<QLineEdit>(hex, "txtCharAdd")->text(), "40");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtCharCalc")->text(), "40");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtTotal")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtOK")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtLen")->text(), "5");
    // Missing bytes show as two spaces each, and a colon splits the row after eight bytes. Bytes
    // outside 0x20–0x7E, here 0x02, show as an asterisk.
    EXPECT_EQ(Child<QLabel>(hex, "txtHex0")->text(), "0241424340      :                ");
    EXPECT_EQ(Child<QLabel>(hex, "txtAscii0")->text(), "*ABC@");

    // Clear empties the stream and the result but keeps the counters, so the next check brings
    // total to 2.
    hex.RunKey("##Clear##");
    EXPECT_TRUE(state.HexCaptureStream.isEmpty());
    EXPECT_EQ(Child<QLineEdit>(hex, "txtLen")->text(), "0");
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->text(), "");
    receive(Bytes({0x02, 0x41, 0x42, 0x43, 0x41}));
    Child<QToolButton>(hex, "cmdRenew")->click();
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->text(), "LRC(BCC) NG");
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(Child<QLineEdit>(hex, "txtNG")->text(), "1");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtTotal")->text(), "2");
    EXPECT_TRUE(Child<QFrame>(hex, "fraLastFailure")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(hex, "txtLastCharAdd")->text(), "41");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtLastCharCalc")->text(), "40");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtLastLen")->text(), "5");

    Child<QPushButton>(hex, "cmdResetCount")->click();
    EXPECT_EQ(Child<QLineEdit>(hex, "txtTotal")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtNG")->text(), "0");
}

TEST_F(HexWindow, MenusSelectTheModeAndRefresh)
{
    // CRC16 is read high byte first, so the trailing D6 9D gives "D69D", while the CRC of "abc" is
    // 0x9DD6 and the check fails.
    receive(Bytes({0x02, 'a', 'b', 'c', 0xD6, 0x9D}));
    Child<QAction>(hex, "mnuCRC16")->trigger();
    EXPECT_TRUE(Child<QToolButton>(hex, "cmdCRC16")->isChecked());
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->text(), "CRC16 NG");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtCharAdd")->text(), "D69D");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtCharCalc")->text(), "9DD6");

    // With no mode the result and added value are emptied, but the length is still shown and total
    // stays at 1, so a None refresh is not counted.
    Child<QAction>(hex, "mnuNone")->trigger();
    EXPECT_TRUE(Child<QToolButton>(hex, "cmdNon")->isChecked());
    EXPECT_FALSE(Child<QToolButton>(hex, "cmdCRC16")->isChecked());
    EXPECT_EQ(Child<QLabel>(hex, "lblResult")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtCharAdd")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtLen")->text(), "6");
    EXPECT_EQ(Child<QLineEdit>(hex, "txtTotal")->text(), "1");
}

TEST_F(HexWindow, LogSwitchWritesFailures)
{
    Child<QPushButton>(hex, "chkSave")->click();
    EXPECT_EQ(Child<QPushButton>(hex, "chkSave")->text(), "Save");
    // 'a'+'b'+'c' = 0x126, so the computed value is 0x26. It differs from the added 0x00, so an NG
    // line with length, added and computed values is appended.
    receive(Bytes({0x02, 'a', 'b', 'c', 0x00}));
    hex.RunKey("##SUM128##");
    QFile f(dir.filePath("Veltrim.BCC"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\tLength = 5\t00\t26\r\n"));
    Child<QPushButton>(hex, "chkSave")->click();
    EXPECT_EQ(Child<QPushButton>(hex, "chkSave")->text(), "non");
}

TEST_F(HexWindow, NakGoesThroughTheHostAndCloseClears)
{
    Child<QAction>(hex, "mnuNAK")->trigger();
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_EQ(host.sent[0], QByteArray(1, '\x15'));

    // 400 bytes need more than 20 rows of 16, so rows 9 and 10 become ":" and the tail starts at
    // 400 − 144 = 256 = 0x100.
    receive(QByteArray(400, 'x'));
    hex.RunKey("##Renew##");
    EXPECT_EQ(Child<QLabel>(hex, "txtAddress9")->text(), ":");
    EXPECT_EQ(Child<QLabel>(hex, "txtAddress11")->text(), "00000100");
    Child<QToolButton>(hex, "cmdClose")->click();
    EXPECT_FALSE(hex.isVisible());
    EXPECT_TRUE(state.HexCaptureStream.isEmpty());
    // Close has cleared the stream, so the rows fall back to plain 16-byte steps: row 11 sits at
    // 11 × 16 = 0xB0 and is empty.
    hex.show();
    EXPECT_EQ(Child<QLabel>(hex, "txtAddress11")->text(), "000000B0");
    EXPECT_EQ(Child<QLabel>(hex, "txtAscii0")->text(), "");
    EXPECT_TRUE(Child<QToolBar>(hex, "tlbHex")->isEnabled());
}

TEST_F(HexWindow, FunctionKeysGoToTheMainWindow)
{
    // Function keys reach the host with their modifiers whether pressed on a child field or on the
    // window. The plain letter is not passed on, hence only two entries.
    QTest::keyClick(Child<QLineEdit>(hex, "txtTotal"), Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(&hex, Qt::Key_F11);
    QTest::keyClick(Child<QToolButton>(hex, "cmdLRC"), Qt::Key_A);
    ASSERT_EQ(host.keys.size(), 2);
    EXPECT_EQ(host.keys[0].first, Qt::Key_F5);
    EXPECT_EQ(host.keys[0].second, Qt::ShiftModifier);
    EXPECT_EQ(host.keys[1].first, Qt::Key_F11);
}

TEST_F(HexWindow, DoubleClickOnTheCommandBarHides)
{
    // A double-click 3 pixels inside the toolbar's right edge, half way down, hides the window and
    // raises the main window once through the host.
    QTest::mouseDClick(
        Child<QToolBar>(hex, "tlbHex"), Qt::LeftButton, {},
        QPoint(Child<QToolBar>(hex, "tlbHex")->width() - 3, Child<QToolBar>(hex, "tlbHex")->height() / 2));
    EXPECT_FALSE(hex.isVisible());
    EXPECT_EQ(host.activations, 1);
}
