/*
 * Builds CommandToolbars over a shown QWidget and drives its real widgets with QTest mouse events
 * and menu actions. It checks the five named toolbars and which one is visible for each model
 * family. It also checks the commandKey signal and that the toolbar is disabled while it fires.
 * The applyKey cases look at how it changes button keys, tooltips, tags and menu visibility.
 * Further cases cover the tools-menu checks, the double-click that asks for the hex tool, and how
 * applyLinkState and applyModelFamily enable widgets. The last test checks CommandImages captions
 * and picture sizes.
 */
#include "app/appstate.h"
#include "commands/commandimages.h"
#include "commands/commandtoolbars.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct ToolbarFixture : ::testing::Test {
    AppState state;
    QWidget strip;
    std::unique_ptr<CommandToolbars> bars;

    // make replaces any earlier bars and places each toolbar 40 px lower. It then shows the strip,
    // since isVisible and mouse clicks need a shown parent.
    void make(int family)
    {
        state.settings.ModelFamily = family;
        bars = std::make_unique<CommandToolbars>(state, &strip);
        for (int i = 0; i < CommandToolbarModel::kToolbars; ++i)
            bars->toolbar(i)->move(0, 40 * i);
        strip.resize(900, 220);
        strip.show();
    }
    // Presses the button body (left of the menu arrow), as the user does.
    void press(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); }
};

} // namespace

TEST_F(ToolbarFixture, FiveToolbarsByNameOnlyTheFamilysVisible)
{
    // Only the toolbar whose index equals ModelFamily is visible. bars is reset before the next
    // make, so the name search finds only the new toolbars.
    for (const int family : {0, 3}) {
        make(family);
        for (int i = 0; i < CommandToolbarModel::kToolbars; ++i) {
            auto* tb = strip.findChild<QToolBar*>(QStringLiteral("tlbCmd%1").arg(i));
            ASSERT_TRUE(tb);
            EXPECT_EQ(tb, bars->toolbar(i));
            EXPECT_EQ(tb->isVisible(), i == family) << i;
        }
        bars.reset();
    }
    make(0);
    // These are the buttons named "tlbCmd<i>_…" on each toolbar: 7, 11, 12, 12 and 12.
    const int counts[] = {7, 11, 12, 12, 12};
    for (int i = 0; i < CommandToolbarModel::kToolbars; ++i)
        EXPECT_EQ(bars->toolbar(i)
                      ->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^tlbCmd%1_").arg(i)))
                      .size(),
                  counts[i]);
    // applyModelFamily(4, 0) makes toolbar 4 the visible one and hides toolbar 0.
    bars->applyModelFamily(4, 0);
    EXPECT_TRUE(bars->toolbar(4)->isVisible());
    EXPECT_FALSE(bars->toolbar(0)->isVisible());
}

TEST_F(ToolbarFixture, ClickEmitsTheKeyWithTheToolbarDisabledMeanwhile)
{
    make(2);
    QSignalSpy keys(bars.get(), &CommandToolbars::commandKey);
    bool enabledDuring = true;
    // The slot records isEnabled during the emission and then calls applyKey, just as the
    // dispatcher does on a real click.
    QObject::connect(bars.get(), &CommandToolbars::commandKey, [&](const QString& key) {
        enabledDuring = bars->toolbar(2)->isEnabled();
        bars->applyKey(key); // what the dispatcher does first
    });
    QToolButton* cont = bars->button(2, bars->buttonIndex(2, "continue"));
    press(cont);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0][0].toString(), "continue");
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(bars->toolbar(2)->isEnabled());
    EXPECT_EQ(cont->toolTip(), "Terminate Continuous Reading Mode");
    // applyKey("continue") gives the button the key "stop" and a new tooltip. Pressing again emits
    // "stop" and restores the original.
    EXPECT_EQ(cont->property("key").toString(), "stop");
    press(cont);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[1][0].toString(), "stop");
    EXPECT_EQ(cont->toolTip(), "Continuous Reading Mode");
    press(bars->button(2, bars->buttonIndex(2, "$$Close$$")));
    EXPECT_EQ(keys.last()[0].toString(), "$$Close$$");
}

TEST_F(ToolbarFixture, MenuItemsPreprocessThenEmit)
{
    make(2);
    QSignalSpy keys(bars.get(), &CommandToolbars::commandKey);
    const int g = bars->buttonIndex(2, "g");
    // Menu items are numbered from 1. Item 2 emits "iG", and the button takes that key, so a later
    // press repeats it.
    bars->menuAction(2, g, 2)->trigger(); // "Snap Shot (gray)"
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0][0].toString(), "iG");
    EXPECT_EQ(bars->button(2, g)->property("key").toString(), "iG");

    const int sync = bars->buttonIndex(2, "SYNCMODE=0");
    // Item 9 stays hidden until the SYNCMODE=3 key is applied.
    EXPECT_FALSE(bars->menuAction(2, sync, 9)->isVisible());
    bars->applyKey("SYNCMODE=3");
    EXPECT_TRUE(bars->menuAction(2, sync, 9)->isVisible());
    EXPECT_EQ(bars->button(2, sync)->toolTip(), "Auto Sensing Mode");

    int area = 0;
    // The area button is taken to be the first button whose key property is empty.
    while (!bars->button(2, area)->property("key").toString().isEmpty())
        ++area;
    // Item 7 emits "CAPY=1" and stores "11" in the button's tag property.
    bars->menuAction(2, area, 7)->trigger(); // "3/4 (height)"
    EXPECT_EQ(keys.last()[0].toString(), "CAPY=1");
    EXPECT_EQ(bars->button(2, area)->property("tag").toString(), "11");
}

TEST_F(ToolbarFixture, ToolsMenuChecksFollowTheConfigurationKey)
{
    make(1);
    QMenu tools;
    QAction* load = tools.addAction("&Load Imager Config");
    QAction* setup = tools.addAction("Setup &Imager");
    QAction* save = tools.addAction("&Save Imager Config");
    bars->setConfigToolActions(load, setup, save);
    // Only the action matching the applied key is checked; the other two are cleared.
    bars->applyKey("$$SaveConfig$$");
    EXPECT_TRUE(save->isChecked());
    EXPECT_FALSE(load->isChecked());
    bars->applyKey("$$LoadConfig$$");
    EXPECT_TRUE(load->isChecked());
    EXPECT_FALSE(save->isChecked());
    EXPECT_FALSE(setup->isChecked());
    EXPECT_EQ(bars->button(1, bars->buttonIndex(1, "$$LoadConfig$$"))->toolTip(), "Load Imager Config");
}

TEST_F(ToolbarFixture, DoubleClickOnTheToolbarAsksForTheHexTool)
{
    make(0);
    QSignalSpy hex(bars.get(), &CommandToolbars::toggleHexTool);
    QToolBar* tb = bars->toolbar(0);
    // The double-click lands 2 px from the right edge and emits toggleHexTool once.
    QTest::mouseDClick(tb, Qt::LeftButton, {}, QPoint(tb->width() - 2, tb->height() / 2));
    EXPECT_EQ(hex.size(), 1);
}

TEST_F(ToolbarFixture, LinkStateAndFamilyPassesReachTheWidgets)
{
    make(1);
    state.settings.InterfaceKind = 3;
    bars->applyModelFamily(1, 3);
    const int from = bars->buttonIndex(1, "COMFROM=0");
    // With interface kind 3 and family 1, COMFROM item 2 is labelled "NET".
    EXPECT_EQ(bars->menuAction(1, from, 2)->text(), "NET");
    // Under kind 3, the speed button shows the speed from the settings and is disabled, while the
    // setup item is enabled. Kind 0 reverses both, and SetupCancel stays disabled.
    bars->applyLinkState(3, "38400,N,8,1");
    const int speed = bars->buttonIndex(1, "38400bps");
    ASSERT_GE(speed, 0);
    EXPECT_EQ(bars->button(1, speed)->toolTip(), "38400bps");
    EXPECT_FALSE(bars->button(1, speed)->isEnabled());
    EXPECT_TRUE(bars->menuAction(1, bars->buttonIndex(1, "g"), 2)->isEnabled());
    bars->applyLinkState(0, "38400,N,8,1");
    EXPECT_TRUE(bars->button(1, speed)->isEnabled());
    EXPECT_FALSE(bars->menuAction(1, bars->buttonIndex(1, "g"), 2)->isEnabled());
    EXPECT_FALSE(bars->button(1, bars->buttonIndex(1, "SetupCancel"))->isEnabled());
}

TEST(CommandImageList, EveryStateHasItsOwnPicture)
{
    QStringList seen;
    // Each listed index has its own non-empty caption and a square picture kSize on each side.
    for (const int i : {CommandImage::SyncOn, CommandImage::SetupMode, CommandImage::SnapGray, CommandImage::SnapColor,
                        CommandImage::ContinueRunning, CommandImage::ContinueStopped, CommandImage::CameraOn,
                        CommandImage::CameraOff, CommandImage::SensingOn, CommandImage::SensingOff, 45, 63}) {
        EXPECT_FALSE(CommandImages::caption(i).isEmpty()) << i;
        EXPECT_FALSE(seen.contains(CommandImages::caption(i))) << i;
        seen << CommandImages::caption(i);
        EXPECT_EQ(CommandImages::picture(i).size(), QSize(CommandImages::kSize, CommandImages::kSize));
    }
    EXPECT_EQ(CommandImages::caption(45), "44"); // full width, full height
    EXPECT_EQ(CommandImages::caption(63), "11"); // a quarter of each
}
