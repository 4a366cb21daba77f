/*
 * Exercises the command toolbar model and the dispatcher together. Static tests pin the built-in
 * layout of the five toolbars. Fixture tests click keys through CommandDispatcher and then read
 * the model back to see how buttons changed picture, tip, key, visibility or enabled state across
 * toolbars. FakeHost records what the dispatcher sent, so each test checks both the outgoing
 * command and the toolbar's reaction. Drop-down picks go through preprocessMenuClick first, as a
 * mouse pick would, and ClickCommandMenu receives the key it returns.
 */
#include "fakehost.h"

#include "commands/commandbuttons.h"
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

namespace {

// Empty keys are kept, so a keyless button shows up as an empty string in the expected lists.
QStringList keysOf(const CommandToolbarModel& m, int toolbar)
{
    QStringList keys;
    for (const CommandButton& b : m.buttons(toolbar))
        keys << b.key;
    return keys;
}

// Menu items are addressed from 1, so item(1) is the first and the loop runs from 1 to size
// inclusive. The result -1 means the key is not in the menu, and choose() turns that into a failed
// assertion.
int indexOf(const CommandButton& b, const char* key)
{
    for (int i = 1; i <= int(b.menu.size()); ++i)
        if (b.item(i)->key == QLatin1String(key))
            return i;
    return -1;
}

// Members are constructed in declaration order. The dispatcher takes the three earlier members, so
// moving it above them would hand it unconstructed objects.
struct ButtonFixture : ::testing::Test {
    AppState state;
    FakeHost host{state};
    CommandToolbarModel model;
    CommandDispatcher dispatcher{state, host, &model};

    // Chooses drop-down item `key` of the button keyed `button` on `toolbar`, as the mouse does.
    void choose(int toolbar, const char* button, const char* key)
    {
        // Buttons are looked up by their current key each time, because earlier clicks rewrite
        // keys on every toolbar.
        auto& bar = model.buttons(toolbar);
        for (int b = 0; b < int(bar.size()); ++b) {
            if (bar[size_t(b)].key != QLatin1String(button))
                continue;
            const int index = indexOf(bar[size_t(b)], key);
            ASSERT_GT(index, 0) << key;
            // The model turns the toolbar, button position, 1-based item index and InterfaceKind
            // into the key to dispatch. The test then sees that key's effects as if it had been
            // clicked directly.
            dispatcher.ClickCommandMenu(model.preprocessMenuClick(toolbar, b, index, state.settings.InterfaceKind));
            return;
        }
        FAIL() << "no button " << button << " on toolbar " << toolbar;
    }
};

} // namespace

// Positions matter as well as keys: preprocessMenuClick and the area test address buttons by
// index. Toolbars 2 to 4 each hold one keyless slot, the decode area button.
TEST(ToolbarTables, ButtonsOfEachToolbarInOrder)
{
    const CommandToolbarModel m;
    EXPECT_EQ(keysOf(m, 0),
              (QStringList{"$$LogSave$$", "g", "continue", "TEST=1", "$$ComSettings$$", "9600bps", "$$Close$$"}));
    EXPECT_EQ(keysOf(m, 1), (QStringList{"$$LogSave$$", "g", "SetupCancel", "continue", "SYNCMODE=0", "TEST=1",
                                         "COMFROM=0", "$$ComSettings$$", "9600bps", "$$SetupImager$$", "$$Close$$"}));
    EXPECT_EQ(keysOf(m, 2), (QStringList{"$$LogSave$$", "g", "continue", "SYNCMODE=0", "TEST=1", "CAMPOS=1", "",
                                         "IMODE=1", "$$ComSettings$$", "9600bps", "$$SetupImager$$", "$$Close$$"}));
    EXPECT_EQ(keysOf(m, 3), (QStringList{"$$LogSave$$", "g", "continue", "SYNCMODE=0", "TEST=1", "CAMPOS=1", "",
                                         "COMFROM=0", "$$ComSettings$$", "9600bps", "$$SetupImager$$", "$$Close$$"}));
    EXPECT_EQ(keysOf(m, 4), (QStringList{"$$LogSave$$", "g", "continue", "LFMODE=1", "TEST=1", "CAMPOS=1", "",
                                         "IMODE=1", "$$ComSettings$$", "9600bps", "$$SetupImager$$", "$$Close$$"}));
}

// Each case pins a button's initial tip and drop-down item count. The same key can carry different
// menus per toolbar, e.g. "g" has 0, 2 and 3 items on toolbars 0, 1 and 2.
TEST(ToolbarTables, TipsAndMenusAsTheReaderNamesThem)
{
    CommandToolbarModel m;
    struct Case {
        int bar;
        const char* key;
        const char* tip;
        int items;
    };
    const Case cases[] = {
        {0, "$$LogSave$$", "Log", 2},
        {0, "g", "Sync on", 0},
        {1, "g", "Sync on", 2},
        {2, "g", "Sync on", 3},
        {1, "SetupCancel", "Setup Cancel", 0},
        {0, "continue", "Continuous Reading Mode", 13},
        {1, "continue", "continue", 13},
        {1, "SYNCMODE=0", "Normal Mode", 6},
        {2, "SYNCMODE=0", "Normal Mode", 28},
        {4, "LFMODE=1", "Normal Mode", 5},
        {3, "TEST=1", "Default reading operation", 7},
        {2, "CAMPOS=1", "Turn off", 2},
        {4, "IMODE=1", "clip area", 2},
        {1, "COMFROM=0", "RS-232C", 3},
        {0, "$$ComSettings$$", "Property", 0},
        {0, "9600bps", "9600bps", 8},
        {1, "$$SetupImager$$", "Set Imager Config", 3},
        {4, "$$Close$$", "Close", 0},
    };
    for (const auto& c : cases) {
        const CommandButton* b = m.find(c.bar, QString::fromLatin1(c.key));
        ASSERT_TRUE(b) << c.key;
        EXPECT_EQ(b->tip, c.tip) << c.key;
        EXPECT_EQ(int(b->menu.size()), c.items) << c.key << " on " << c.bar;
    }
    // item() is 1-based, so item(13) of the 13-item continuous menu is its last entry.
    EXPECT_EQ(m.find(1, "continue")->item(2)->text, "stop");
    EXPECT_EQ(m.find(0, "continue")->item(13)->key, "contintvl=9");
    EXPECT_EQ(m.find(0, "continue")->item(13)->text, "Interval 9sec");
    EXPECT_EQ(m.find(1, "g")->item(2)->key, "Setup ZQIM7720");
    EXPECT_EQ(m.find(3, "COMFROM=0")->item(3)->text, "RS-232C, NET");
    EXPECT_EQ(m.find(4, "LFMODE=1")->item(1)->text, "0::Normal Mode");
    const CommandButton* sync = m.find(3, "SYNCMODE=0");
    // Separators count as items. On toolbar 3 the sync menu's item 8 is a divider and the timeout
    // entries run from 9 to 28.
    EXPECT_TRUE(sync->item(8)->separator);
    EXPECT_EQ(sync->item(9)->text, "0.5sec of reading timeout");
    EXPECT_EQ(sync->item(28)->key, "LFVWAIT=10");
    EXPECT_EQ(sync->item(28)->text, "5.0.sec of reading timeout");
    // The area button's key is empty, so it is reached by toolbar through decodeAreaButton rather
    // than by key through find.
    const CommandButton* area = m.decodeAreaButton(2);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->tip, "deocde area");
    EXPECT_EQ(area->item(4)->key, "CAPX=3");
    EXPECT_TRUE(area->item(5)->separator);
    EXPECT_EQ(area->item(9)->text, "1/4 (height)");
}

TEST(ToolbarTables, CheckButtonSendsItsTagAndState)
{
    // A default-built button has style 0, so clickKey returns key. Once style is 1, it returns tag
    // followed by value, e.g. "AIM=" with value 0 gives "AIM=0", and "AIM=1" after value becomes
    // 1.
    CommandButton b;
    b.key = "ignored";
    b.tag = "AIM=";
    EXPECT_EQ(b.clickKey(), "ignored");
    b.style = 1;
    EXPECT_EQ(b.clickKey(), "AIM=0");
    b.value = 1;
    EXPECT_EQ(b.clickKey(), "AIM=1");
}

// Clicking a toggle sends its key unchanged and rewrites the button to the opposite key, with a
// new picture and tip, so the next click sends the reverse command.
TEST_F(ButtonFixture, TogglesFlipToTheirNextCommand)
{
    struct Case {
        int bar;
        const char* key;
        int image;
        const char* next;
        const char* tip;
    };
    const Case cases[] = {
        {0, "continue", 26, "stop", "Terminate Continuous Reading Mode"},
        {0, "stop", 27, "continue", "Continuous Reading Mode"},
        {2, "CAMPOS=1", 37, "CAMPOS=0", "Turn on"},
        {2, "CAMPOS=0", 38, "CAMPOS=1", "Turn off"},
        {4, "IMODE=1", 67, "IMODE=0", "clip area"},
        {4, "IMODE=0", 68, "IMODE=1", "clip area"},
        {3, "TEST=1", 28, "TEST=0", "Setting Test Mode"},
        {3, "TEST=0", 29, "TEST=1", "Default reading operation"},
        {4, "LFMODE=1", 71, "LFMODE=0", "Normal Mode"},
        {4, "LFMODE=0", 70, "LFMODE=1", "Symbol Sensing Mode"},
    };
    // All cases share one model. Each pair's second row therefore clicks the key the first row
    // just installed, returning the button to its start key.
    for (const auto& c : cases) {
        host.calls.clear();
        dispatcher.ClickCommandMenu(QString::fromLatin1(c.key));
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("SendCommand ") + c.key});
        const CommandButton* b = model.find(c.bar, QString::fromLatin1(c.next));
        ASSERT_TRUE(b) << c.key;
        EXPECT_EQ(b->image, c.image) << c.key;
        EXPECT_EQ(b->tip, c.tip) << c.key;
        // The old key must be gone: one click flips the button exactly once and leaves no
        // duplicate.
        EXPECT_EQ(model.find(c.bar, QString::fromLatin1(c.key)), nullptr) << "flipped only once: " << c.key;
    }
    // Every toolbar follows, whichever one was clicked.
    for (int t = 0; t < CommandToolbarModel::kToolbars; ++t)
        EXPECT_TRUE(model.find(t, "continue")) << t;
}

// Sensing mode is checked only on toolbar 4, the one toolbar carrying the LFMODE button. Toolbar 2
// shows that the disabling does not spread, and LFMODE=0 restores both buttons.
TEST_F(ButtonFixture, SymbolSensingDisablesContinuousAndTestOnItsToolbar)
{
    dispatcher.ClickCommandMenu("continue"); // the continuous button now carries "stop"
    dispatcher.ClickCommandMenu("LFMODE=1");
    EXPECT_FALSE(model.find(4, "stop")->enabled);
    EXPECT_FALSE(model.find(4, "TEST=1")->enabled);
    EXPECT_TRUE(model.find(4, "$$Close$$")->enabled);
    EXPECT_TRUE(model.find(2, "stop")->enabled) << "other toolbars have no sensing mode button";
    dispatcher.ClickCommandMenu("LFMODE=0");
    EXPECT_TRUE(model.find(4, "stop")->enabled);
    EXPECT_TRUE(model.find(4, "TEST=1")->enabled);
}

// Each SYNCMODE key sets the picture and tip on toolbars 1 to 3. It hides menu items 8 and up
// unless the mode is 3. Toolbar 1's sync menu has only 6 items, so the hiding never touches it.
TEST_F(ButtonFixture, SyncModeShowsTheSensingItemsOnlyForMode3)
{
    struct Case {
        const char* key;
        int image;
        const char* tip;
        bool sensing;
    };
    const Case cases[] = {
        {"SYNCMODE=3", 33, "Auto Sensing Mode", true},   {"SYNCMODE=1", 31, "Read Timeout Mode", false},
        {"SYNCMODE=3", 33, "Auto Sensing Mode", true},   {"SYNCMODE=0", 30, "Normal Mode", false},
        {"SYNCMODE=2", 32, "External SYNC Mode", false},
    };
    for (const auto& c : cases) {
        dispatcher.ClickCommandMenu(QString::fromLatin1(c.key));
        for (const int t : {1, 2, 3}) {
            const CommandButton* b = model.find(t, QString::fromLatin1(c.key));
            ASSERT_TRUE(b) << c.key << " on " << t;
            EXPECT_EQ(b->image, c.image);
            EXPECT_EQ(b->tip, c.tip);
            for (int i = 1; i <= int(b->menu.size()); ++i)
                EXPECT_EQ(b->item(i)->visible, i < 8 || c.sensing) << c.key << " item " << i << " on " << t;
        }
        EXPECT_EQ(model.find(1, QString::fromLatin1(c.key))->menu.size(), 6u);
    }
    // A mode the toolbar has no picture for still becomes the key; the rest stays.
    dispatcher.ClickCommandMenu("SYNCMODE=3");
    // Mode 7 has no picture of its own. The key changes, but picture 33 and the item visibility
    // left by mode 3 remain.
    dispatcher.ClickCommandMenu("SYNCMODE=7");
    const CommandButton* b = model.find(2, "SYNCMODE=7");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->image, 33);
    EXPECT_TRUE(b->item(9)->visible);
}

TEST_F(ButtonFixture, SpeedKeysRewriteEverySpeedButton)
{
    struct Case {
        const char* key;
        int image;
    };
    // Speed keys map in ascending order to pictures 15 to 22, and every toolbar's speed button
    // follows the click.
    const Case cases[] = {{"1200bps", 15},  {"2400bps", 16},  {"4800bps", 17},  {"9600bps", 18},
                          {"19200bps", 19}, {"38400bps", 20}, {"57600bps", 21}, {"115200bps", 22}};
    state.LinkState = "NG";
    for (const auto& c : cases) {
        dispatcher.ClickCommandMenu(QString::fromLatin1(c.key));
        for (int t = 0; t < CommandToolbarModel::kToolbars; ++t) {
            const CommandButton* b = model.find(t, QString::fromLatin1(c.key));
            ASSERT_TRUE(b) << c.key;
            EXPECT_EQ(b->tip, c.key);
            EXPECT_EQ(b->image, c.image);
        }
    }
    // applyKey is called on the model directly, bypassing the dispatcher. 300bps is not in the
    // table, so the buttons keep the last key, 115200bps.
    model.applyKey("300bps");
    EXPECT_TRUE(model.find(0, "115200bps")) << "an unknown speed changes nothing";
}

TEST_F(ButtonFixture, LogAndConfigurationButtons)
{
    // $$LogClear$$ changes only the picture. setLogButtons switches the log-save picture, checked
    // here on toolbars 0 and 3.
    dispatcher.ClickCommandMenu("$$LogClear$$");
    EXPECT_EQ(model.find(0, "$$LogClear$$")->image, 69);
    model.setLogButtons(true);
    EXPECT_EQ(model.find(0, "$$LogSave$$")->image, CommandImage::LogOn);
    model.setLogButtons(false);
    EXPECT_EQ(model.find(3, "$$LogSave$$")->image, CommandImage::LogOff);

    struct Case {
        const char* key;
        int image;
        const char* tip;
    };
    const Case cases[] = {{"$$LoadConfig$$", 73, "Load Imager Config"},
                          {"$$SaveConfig$$", 74, "Save Imager Config"},
                          {"$$SetupImager$$", 72, "Set Imager Config"}};
    // Nothing is checked until a configuration tool is clicked. Afterwards checkedConfigTool names
    // the last one clicked.
    EXPECT_EQ(model.checkedConfigTool(), "");
    for (const auto& c : cases) {
        dispatcher.ClickCommandMenu(QString::fromLatin1(c.key));
        EXPECT_EQ(model.checkedConfigTool(), c.key);
        // Toolbar 0 is left out because its layout has no $$SetupImager$$ button.
        for (const int t : {1, 2, 3, 4}) {
            const CommandButton* b = model.find(t, QString::fromLatin1(c.key));
            ASSERT_TRUE(b);
            EXPECT_EQ(b->image, c.image);
            EXPECT_EQ(b->tip, c.tip);
        }
    }
}

// With InterfaceKind 1, the setup entry of toolbar 1's sync menu turns the "g" button into a setup
// button and enables SetupCancel. Picking a snapshot key from that button sends it and makes it
// the key on all five toolbars, so a later plain click repeats the last snapshot.
TEST_F(ButtonFixture, SnapShotFromTheSyncMenuIsRepeatedByTheButton)
{
    state.settings.InterfaceKind = 1;
    choose(1, "g", "Setup ZQIM7720"); // SetupCancel becomes usable
    ASSERT_TRUE(model.find(1, "SetupCancel")->enabled);
    host.calls.clear();
    // Toolbar 2's button already carries the setup key, because the choice made on toolbar 1
    // rewrote every toolbar.
    choose(2, "Setup ZQIM7720", "iG");
    EXPECT_EQ(host.calls, QStringList{"SendCommand iG"});
    for (const int t : {0, 1, 2, 3, 4}) {
        const CommandButton* b = model.find(t, "iG");
        ASSERT_TRUE(b) << t;
        EXPECT_EQ(b->image, 5);
    }
    // Choosing a snapshot leaves setup mode, so SetupCancel is disabled again.
    EXPECT_FALSE(model.find(1, "SetupCancel")->enabled);
    host.calls.clear();
    // A plain button's clickKey is its key, so this replays "iG" exactly as a toolbar click would.
    dispatcher.ClickCommandMenu(model.find(2, "iG")->clickKey());
    EXPECT_EQ(host.calls, QStringList{"SendCommand iG"});
    choose(2, "iG", "iC");
    EXPECT_EQ(model.find(2, "iC")->image, 6);
    choose(2, "iC", "g");
    EXPECT_EQ(model.find(2, "g")->image, 2);
}

// Entering setup makes two calls in order: setStartTime with a time text whose value is not
// checked, then the framed TEST=SETUP. SetupCancel sends the framed TEST=STOP.
TEST_F(ButtonFixture, SetupModeOnFamily1SendsTheSetupTest)
{
    state.settings.InterfaceKind = 1;
    choose(1, "g", "Setup ZQIM7720");
    ASSERT_EQ(host.calls.size(), 2);
    EXPECT_TRUE(host.calls[0].startsWith("setStartTime "));
    EXPECT_EQ(host.calls[1], "SendFramed TEST=SETUP");
    const CommandButton* g = model.find(1, "Setup ZQIM7720");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->image, 3);
    EXPECT_TRUE(model.find(1, "SetupCancel")->enabled);
    host.calls.clear();
    dispatcher.ClickCommandMenu("SetupCancel");
    EXPECT_EQ(host.calls, QStringList{"SendFramed TEST=STOP"});
}

// The area button's tag encodes width and height together, and its picture is 39 plus the tag. Run
// in order from tag 6, the cases fit tag = 6 + width index + 5 × height index. For example, CAPX=2
// gives 8, then CAPY=3 gives 8 + 15 = 23.
TEST_F(ButtonFixture, DecodeAreaTagCombinesWidthAndHeight)
{
    struct Case {
        const char* key;
        int tag;
    };
    const Case cases[] = {
        {"CAPX=2", 8},  // 2/4 width with the full height (tag 6 at start)
        {"CAPY=3", 23}, // 1/4 height
        {"CAPX=0", 21}, {"CAPY=0", 6}, {"CAPX=3", 9}, {"CAPY=1", 14},
    };
    for (const auto& c : cases) {
        auto& bar = model.buttons(3);
        int b = 0;
        // The area button is the only keyless button on toolbar 3, so the first empty key locates
        // it.
        while (!bar[size_t(b)].key.isEmpty())
            ++b;
        host.calls.clear();
        dispatcher.ClickCommandMenu(
            model.preprocessMenuClick(3, b, indexOf(bar[size_t(b)], c.key), state.settings.InterfaceKind));
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("SendCommand ") + c.key});
        EXPECT_EQ(bar[size_t(b)].tag, QString::number(c.tag)) << c.key;
        EXPECT_EQ(bar[size_t(b)].image, 39 + c.tag) << c.key;
    }
    // Toolbar 2's area button still has tag 6 after toolbar 3's changed. Area state is per
    // toolbar, unlike toggles and speeds.
    EXPECT_EQ(model.decodeAreaButton(2)->tag, "6") << "each toolbar keeps its own area";
}

// setComFromTexts rewrites the COMFROM menu texts for an interface kind before the choice. The
// chosen key's tip and picture then depend on the kind rather than the toolbar, e.g. COMFROM=0
// shows 34 under kind 0 but 64 under kind 5, on both toolbars 1 and 3.
TEST_F(ButtonFixture, InterfaceChoiceShowsTheLinkOfTheReaderSide)
{
    struct Case {
        int kind;
        int bar;
        const char* key;
        const char* tip;
        int image;
    };
    const Case cases[] = {
        {1, 1, "COMFROM=1", "USB", 35},
        {3, 3, "COMFROM=2", "RS-232C, NET", 66},
        {5, 3, "COMFROM=0", "RS-232C", 64},
        {0, 1, "COMFROM=0", "RS-232C", 34},
    };
    for (const auto& c : cases) {
        state.settings.InterfaceKind = c.kind;
        model.setComFromTexts(c.kind);
        int b = 0;
        // The COMFROM button's key changes from case to case, so it is found by prefix and its
        // current key is passed to choose.
        while (!model.buttons(c.bar)[size_t(b)].key.startsWith("COMFROM="))
            ++b;
        choose(c.bar, model.buttons(c.bar)[size_t(b)].key.toLatin1().constData(), c.key);
        for (const int t : {1, 3}) {
            const CommandButton* btn = model.find(t, QString::fromLatin1(c.key));
            ASSERT_TRUE(btn) << c.key;
            EXPECT_EQ(btn->tip, c.tip);
            EXPECT_EQ(btn->image, c.image);
        }
    }
    // Item texts follow the kind while the button key stays COMFROM=0: kind 4 puts NET second, and
    // kind 1 puts "RS-232C, USB" third.
    model.setComFromTexts(4);
    EXPECT_EQ(model.find(1, "COMFROM=0")->item(2)->text, "NET");
    model.setComFromTexts(1);
    EXPECT_EQ(model.find(1, "COMFROM=0")->item(3)->text, "RS-232C, USB");
}

// applyLinkState takes an interface kind and a settings string. Kind 0 with a listed speed selects
// that speed's key and picture everywhere, enables it and shows the RS-232C link picture. It also
// drops setup mode back to "g", disabling SetupCancel and the setup entry.
TEST_F(ButtonFixture, LinkStatePassOfTheActivation)
{
    state.settings.InterfaceKind = 1;
    choose(1, "g", "Setup ZQIM7720");
    // Only the effect of the leading speed field is checked here.
    model.applyLinkState(0, "19200,E,7,1.5");
    for (int t = 0; t < CommandToolbarModel::kToolbars; ++t) {
        const CommandButton* speed = model.find(t, "19200bps");
        ASSERT_TRUE(speed) << t;
        EXPECT_EQ(speed->image, 19);
        EXPECT_TRUE(speed->enabled);
        EXPECT_EQ(model.find(t, "$$ComSettings$$")->image, CommandImage::LinkRs232c);
        const CommandButton* g = model.find(t, "g");
        ASSERT_TRUE(g) << "setup tests need USB or network: " << t;
        EXPECT_EQ(g->tip, "Sync on");
        EXPECT_EQ(g->image, 2);
    }
    EXPECT_FALSE(model.find(1, "SetupCancel")->enabled);
    EXPECT_FALSE(model.find(1, "g")->item(2)->enabled);
    EXPECT_TRUE(model.find(1, "g")->item(1)->enabled);

    struct Case {
        int kind;
        int image;
    };
    const Case cases[] = {{1, CommandImage::LinkUsb}, {2, CommandImage::LinkMulti}, {3, CommandImage::LinkTcp},
                          {4, CommandImage::LinkUdp}, {5, CommandImage::LinkTcp},   {0, CommandImage::LinkRs232c}};
    for (const auto& c : cases) {
        // 300 is not a listed speed, so the speed buttons keep 19200 from the pass above. Only the
        // link picture and enabled flags follow the kind, and kinds 3 and 5 share the TCP picture.
        model.applyLinkState(c.kind, "300,N,8,1"); // not one of the speeds: picture and text stay
        EXPECT_EQ(model.find(2, "$$ComSettings$$")->image, c.image);
        EXPECT_EQ(model.find(2, "19200bps")->image, 19);
        EXPECT_EQ(model.find(2, "19200bps")->enabled, c.kind == 0);
        EXPECT_EQ(model.find(1, "g")->item(2)->enabled, c.kind != 0);
    }
}
