/*
 * Tests the main terminal window as a newcomer first meets it: the port panel explaining a failed
 * open, the keys shown in the menus, the caption naming the link and its state, one-line outcome
 * messages, the macro error question, and the Ctrl+F find bar. The FirstDay fixture builds a
 * frmTerm from FakePorts' RS-232C and USB ports, set up as COM3 at 9600,N,8,1 on interface kind 0,
 * and shows it. Tests then drive the window through named child actions and widgets found with
 * Child, and wait on the event loop with EventPump where results arrive later. LinkCaption and
 * OutcomeLine are also tested directly, without a window.
 */
#include "app/appstate.h"
#include "app/eventpump.h"
#include "children.h"
#include "fakelink.h"
#include "mainwindow/frmterm.h"
#include "app/outcomeline.h"
#include "mainwindow/findbar.h"
#include "mainwindow/portinfopanel.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/windowmacrohost.h"

#include <QAction>
#include <QLabel>
#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>

// What a newcomer needs from the window on the first day: why a link is down, how an action
// ended, the keys in the menus, the link in the caption.

namespace {

// FakePorts supplies rs and the port factories; each test calls make before using w.
struct FirstDay : ::testing::Test, FakePorts {
    AppState state;
    std::unique_ptr<frmTerm> w;

    void make()
    {
        // The settings are written before construction because the window opens the link as it is
        // built: LinkState is already "OK" right after make.
        state.settings.JapaneseSystem = 0;
        state.settings.InterfaceKind = 0;
        state.settings.ComPortNumber = 3;
        state.settings.SerialSettings = "9600,N,8,1";
        w = std::make_unique<frmTerm>(state, newRs232c(), newUsb());
        w->show();
    }

    // Lets the port panel's five-second timer run out now.
    void runOutPanelTimer()
    {
        // Restarting the panel's timer at 1 ms and waiting for its timeout runs the panel's
        // keep-or-hide decision at once; the spy is created before start so the tick cannot be
        // missed.
        auto* timer = Child<QTimer>(*w, "tmrComInfo");
        QSignalSpy ticked(timer, &QTimer::timeout);
        timer->start(1);
        ASSERT_TRUE(ticked.wait(3000));
    }
};

} // namespace

TEST_F(FirstDay, AFailedOpenKeepsThePanelUpWithTheReasonAndTheDevice)
{
    make();
    ASSERT_EQ(state.LinkState, "OK");
    QAction* connectItem = Child<QAction>(*w, "mnuConnect");
    ASSERT_TRUE(connectItem);
    // This first trigger closes the open link, so the next trigger is an open that can fail.
    connectItem->trigger(); // does what a click on the link icon does
    ASSERT_EQ(state.LinkState, "NG");

    rs->setDevicePath("/dev/ttyS2");
    // The port is told to fail with a system error text; the reason line joins the port name, the
    // device path and that text.
    rs->setOpenFails(true, "Device or resource busy");
    connectItem->trigger();
    ASSERT_EQ(state.LinkState, "NG");
    auto* panel = Child<PortInfoPanel>(*w, "picComInfo");
    const QString reason = "COM3 (/dev/ttyS2) did not open: Device or resource busy";
    EXPECT_EQ(panel->lblReason->text(), reason);
    EXPECT_TRUE(panel->lblReason->isVisible());
    EXPECT_EQ(panel->lblDevice->text(), "/dev/ttyS2");
    // The icon tooltip adds the reason on a second line, while linkTooltip keeps only the kind,
    // state and port.
    EXPECT_EQ(Child<QLabel>(*w, "picComm")->toolTip(), "RS232C Disconnect COM3\n" + reason);
    EXPECT_EQ(w->linkView().linkTooltip(), "RS232C Disconnect COM3");
    ASSERT_NO_FATAL_FAILURE(runOutPanelTimer());
    EXPECT_TRUE(panel->isVisible()); // the link is down: the panel stays

    // Up again: no reason, and the panel goes after its time.
    rs->setOpenFails(false);
    connectItem->trigger();
    ASSERT_EQ(state.LinkState, "OK");
    EXPECT_TRUE(panel->lblReason->isHidden());
    EXPECT_EQ(Child<QLabel>(*w, "picComm")->toolTip(), "RS232C Connect COM3");
    ASSERT_NO_FATAL_FAILURE(runOutPanelTimer());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(FirstDay, MenusShowTheirKeys)
{
    make();
    struct Case {
        const char* item;
        QKeySequence keys;
    };
    // Every listed item must carry its key with a widget-only context; Shift+F1 belongs to mnuCOM
    // because kind 0 is current, and mnuTCP has no key.
    const Case cases[] = {
        {"mnuLog", QKeySequence(Qt::Key_F12)},
        {"mnuTransfer", QKeySequence(Qt::SHIFT | Qt::Key_F8)},
        {"mnuGetImage", QKeySequence(Qt::Key_F9)},
        {"mnuSaveImage", QKeySequence(Qt::Key_F11)},
        {"mnuClearText", QKeySequence(Qt::SHIFT | Qt::Key_F12)},
        {"mnuAbout", QKeySequence(Qt::Key_F1)},
        {"mnuCOM", QKeySequence(Qt::SHIFT | Qt::Key_F1)}, // the properties of the current kind
        {"mnuTCP", QKeySequence()},
    };
    for (const auto& c : cases) {
        QAction* a = Child<QAction>(*w, c.item);
        ASSERT_TRUE(a) << c.item;
        EXPECT_EQ(a->shortcut(), c.keys) << c.item;
        // Live only inside its own menu: the window's key map runs the command elsewhere.
        EXPECT_EQ(a->shortcutContext(), Qt::WidgetShortcut) << c.item;
    }
    // The macro item is found by its data key, not by object name; if several match, the last one
    // wins.
    QAction* macro = nullptr;
    for (QAction* a : Child<QMenu>(*w, "mnuTools")->actions())
        if (a->data().toString() == "$$ExecMacro$$")
            macro = a;
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->shortcut(), QKeySequence(Qt::Key_F8));
}

TEST_F(FirstDay, TheCaptionNamesTheLinkAndItsStateForEveryKind)
{
    make();
    // The caption ends with the port, the speed, the frame written as data bits, parity letter and
    // stop bits (8N1), and the state in brackets.
    EXPECT_TRUE(w->windowTitle().endsWith(" - COM3 9600 8N1 (Connect)")) << w->windowTitle().toStdString();
    Child<QAction>(*w, "mnuConnect")->trigger();
    EXPECT_TRUE(w->windowTitle().endsWith(" - COM3 9600 8N1 (Disconnect)")) << w->windowTitle().toStdString();

    // The client kinds' title names the address already.
    state.settings.InterfaceKind = 4;
    w->link().udpRemoteHost = "127.0.0.1";
    w->fncComm_Open();
    EXPECT_EQ(w->windowTitle(), "UDP [127.0.0.1:49460] (Connect)");
    w->fncComm_Close();
    EXPECT_EQ(w->windowTitle(), "UDP [127.0.0.1:49460] (Disconnect)");
}

TEST(LinkCaption, FromThePortPanelsFields)
{
    PortInfo serial;
    serial.serialFramesVisible = true;
    serial.portName = "COM5";
    serial.state = "Connect";
    // SplitSettingsForPanel fills the frame fields: "19200,E,7,1.5" gives 19200 and 7E1.5, data
    // bits first, then parity, then stop bits.
    SplitSettingsForPanel("19200,E,7,1.5", serial);
    EXPECT_EQ(LinkCaption(serial), " - COM5 19200 7E1.5 (Connect)");

    PortInfo server;
    server.portName = "TCP Server";
    server.address = "127.0.0.1:27130";
    server.state = "Disconnect";
    EXPECT_EQ(LinkCaption(server), " - TCP Server 127.0.0.1:27130 (Disconnect)");

    PortInfo client;
    client.portName = "TCP Client";
    client.address = "127.0.0.1:9004";
    client.state = "Connect";
    // A client's address is left out, so only the state remains; a PortInfo with every field empty
    // gives an empty caption.
    EXPECT_EQ(LinkCaption(client), " (Connect)");
    EXPECT_EQ(LinkCaption(PortInfo{}), "");
}

TEST(OutcomeLine, OneLinePerWayAnActionEnds)
{
    struct Case {
        QString line;
        const char* expected;
    };
    // Each line keeps only the file name, groups counts with commas (4,096), and uses "byte" for a
    // count of exactly 1.
    const Case cases[] = {
        {OutcomeLine::saved("/home/tech/reader1.S"), "Saved reader1.S"},
        {OutcomeLine::sent("/tmp/cmds.txt", 28), "Sent cmds.txt, 28 bytes"},
        {OutcomeLine::sent("one.bin", 1), "Sent one.bin, 1 byte"},
        {OutcomeLine::sendStopped("/tmp/fw.bin", "cancelled", 4096, 1234567),
         "Sending fw.bin cancelled after 4,096 of 1,234,567 bytes"},
        {OutcomeLine::macroEnded("/x/test.prm", false), "Macro test.prm ended"},
        {OutcomeLine::macroEnded("/x/test.prm", true), "Macro test.prm stopped"},
        {OutcomeLine::captured("Image2", 308278), "Captured Image2, 308,278 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, QString::fromUtf8(c.expected));
}

TEST_F(FirstDay, MacroQuestionsSayWhereAndTheRunLeavesAnOutcomeLine)
{
    make();
    QTemporaryDir dir;
    const QString path = dir.filePath("t.prm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\nBOGUS\n");
    f.close();

    // Waits up to three seconds for a visible box with the question's object name and returns it,
    // or null if none appears.
    auto question = [&]() -> QMessageBox* {
        // A box answered before may still wait for its deletion: the open one is visible.
        QMessageBox* box = nullptr;
        EventPump::waitUntil(
            [&] {
                for (QMessageBox* b : w->findChildren<QMessageBox*>(WindowMacroHost::kQuestionName))
                    if (b->isVisible())
                        box = b;
                return box != nullptr;
            },
            3000);
        return box;
    };
    // The question's own text, and the file and line beneath it.
    w->macro().ExecMacroFile(path);
    QMessageBox* box = question();
    ASSERT_TRUE(box);
    // The main text names the unknown command BOGUS.
    EXPECT_EQ(box->text(), QString::fromUtf8("BOGUS は未定義のコマンドです。続行しますか？"));
    EXPECT_EQ(box->informativeText(), "t.prm, line 2");
    // Answering No ends the run normally, so the status bar reads "ended".
    box->button(QMessageBox::No)->click();
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(w->statusBar()->currentMessage(), "Macro t.prm ended");

    // Stop Macro while it asks.
    w->macro().ExecMacroFile(path);
    ASSERT_TRUE(question());
    // StopMacro called while the question is open ends the run as "stopped".
    w->macro().StopMacro();
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 3000));
    EXPECT_EQ(w->statusBar()->currentMessage(), "Macro t.prm stopped");
}

TEST_F(FirstDay, CtrlFFindsInTheVisibleViewForwardAndBackWithACount)
{
    make();
    // showBoth feeds the same text to both views, with CR ending each line; flush pushes buffered
    // text into the widgets before the search.
    w->views().showBoth("alpha beta\rALPHA gamma\ralpha\r");
    w->views().flush();
    QPlainTextEdit* plain = w->views().txtRxData;
    // Window shortcuts need the window active.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F, Qt::ControlModifier);
    auto* bar = Child<FindBar>(*w, "picFind");
    ASSERT_TRUE(bar->isVisible());
    QTest::keyClicks(bar->txtFind, "alpha");

    // Typing goes to the first match; case is ignored.
    EXPECT_EQ(bar->matchCount(), 3);
    EXPECT_EQ(bar->lblFindCount->text(), "1 of 3");
    EXPECT_EQ(plain->extraSelections().size(), 3); // every match highlighted
    auto selected = [&] { return plain->textCursor().selectionStart(); };
    const QString all = plain->toPlainText();
    const int first = int(all.indexOf("alpha")), second = int(all.indexOf("ALPHA")),
              third = int(all.lastIndexOf("alpha"));
    EXPECT_EQ(selected(), first);

    struct Step {
        bool next;
        const char* label;
        int at;
    };
    // Return moves to the next match and Shift+Return to the previous one, wrapping at both ends;
    // the run leaves the bar at 2 of 3, so cmdFindPrevious moves to 1 of 3.
    const Step steps[] = {
        {true, "2 of 3", second}, {true, "3 of 3", third},   {true, "1 of 3", first}, // wraps at the end
        {false, "3 of 3", third}, {false, "2 of 3", second},                          // and at the start
    };
    for (const auto& s : steps) {
        if (s.next)
            QTest::keyClick(bar->txtFind, Qt::Key_Return);
        else
            QTest::keyClick(bar->txtFind, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(bar->lblFindCount->text(), s.label);
        EXPECT_EQ(selected(), s.at) << s.label;
    }
    bar->cmdFindPrevious->click();
    EXPECT_EQ(bar->lblFindCount->text(), "1 of 3");

    // New data counts as it arrives; text nowhere says so.
    w->views().showBoth("alpha again\r");
    // Counting new text happens after it arrives, so the test waits; the current match stays
    // first, giving 1 of 4.
    ASSERT_TRUE(EventPump::waitUntil([&] { return bar->matchCount() == 4; }, 3000));
    EXPECT_EQ(bar->lblFindCount->text(), "1 of 4");
    // setText without key presses also updates the count.
    bar->txtFind->setText("omega");
    EXPECT_EQ(bar->lblFindCount->text(), "No matches");

    // Esc closes the bar and takes the highlight away.
    QTest::keyClick(bar->txtFind, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(plain->extraSelections().isEmpty());

    // With the control codes shown, the bar searches that view.
    Child<QAction>(*w, "mnuShowControlCode")->trigger();
    ASSERT_TRUE(w->views().controlCodeShown());
    Child<QAction>(*w, "mnuFind")->trigger();
    bar->txtFind->setText("gamma");
    EXPECT_EQ(bar->lblFindCount->text(), "1 of 1");
    EXPECT_EQ(w->views().rtfRxData->extraSelections().size(), 1);
}
