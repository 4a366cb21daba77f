/*
 * Tests the macro run bar. ShortName shortens a macro path for display. start, setProgress and
 * finish drive the bar's named child labels and progress bar, and its stop button. setClock
 * injects the time source, so elapsed time can be moved forward without waiting for real time.
 */
#include "children.h"

#include "mainwindow/macrobar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(MacroBar, ShortNames)
{
    const struct {
        const char* path;
        bool exists;
        const char* shown;
    } cases[] = {
        {"/a/short.prm", true, "/a/short.prm"},
        {"/home/user/macros/readers/test.prm", true, "/home/.../test.prm"},
        {"/home/user/macros/readers/test.prm", false, "/opt/veltrim/.../test.prm"},
        {"/home/testtesttesttest.prm", true, "/home/testtesttesttest.prm"},
        {"relative/dir/that/is/long/x.prm", false, "/opt/veltrim/.../x.prm"},
    };
    // A short path is kept. A long existing path keeps its first folder and the file name with
    // "..." between. A file that does not exist is shown under the third argument's folder.
    for (const auto& c : cases)
        EXPECT_EQ(MacroBar::ShortName(c.path, c.exists, "/opt/veltrim"), QString(c.shown)) << c.path;
}

TEST(MacroBar, ShowsTheRunAndItsClock)
{
    MacroBar bar;
    QDateTime now(QDate(2026, 1, 2), QTime(9, 5, 7));
    bar.setClock([&] { return now; });
    EXPECT_TRUE(bar.isHidden());
    bar.start(MacroBar::kExecuteCaption, "/x/a.prm", "/opt");
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(Child<QLabel>(bar, "lblMacro0")->text(), " Execute macro -");
    EXPECT_EQ(Child<QLabel>(bar, "lblMacro1")->toolTip(), "/x/a.prm");
    EXPECT_EQ(Child<QLabel>(bar, "lblMacroStart")->text(), "Start 09:05:07");
    EXPECT_EQ(Child<QLabel>(bar, "lblMacroTime")->text(), "Progress 00:00:00");
    // 3725 s is 1 h 2 min 5 s, shown as 01:02:05; the wait lets the bar refresh its time label
    // from the injected clock.
    now = now.addSecs(3725);
    QTest::qWait(600);
    EXPECT_EQ(Child<QLabel>(bar, "lblMacroTime")->text(), "Progress 01:02:05");
    bar.setProgress(5, 20);
    EXPECT_EQ(Child<QProgressBar>(bar, "prgMacro")->value(), 5);
    // 5 of 20 gives 25%; 1 of 3 keeps two decimals, 33.33%.
    EXPECT_EQ(Child<QProgressBar>(bar, "prgMacro")->toolTip(), "25%");
    bar.setProgress(1, 3);
    EXPECT_EQ(Child<QProgressBar>(bar, "prgMacro")->toolTip(), "33.33%");
    QSignalSpy stop(&bar, &MacroBar::stopClicked);
    Child<QPushButton>(bar, "cmdMacro")->click();
    EXPECT_EQ(stop.count(), 1);
    // finish hides the bar again.
    bar.finish();
    EXPECT_TRUE(bar.isHidden());
}
