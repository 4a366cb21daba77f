// The dispatcher and the toolbars over a real link control, transmit path and serial port
// double: what a click puts on the wire.
#include "fakehost.h"
#include "fakelink.h"

#include "commands/commandtoolbars.h"
#include "commands/dispatcher.h"
#include "fakeserialport.h"
#include "link/linkcontrol.h"
#include "link/transmitpath.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The host's link and send calls go to the real pieces; the rest is recorded.
struct LinkHost : FakeHost {
    // LinkHost sends link open and close, and both send calls, to the LinkControl and TransmitPath
    // it holds by reference, so both must outlive it. Every other host call is still recorded by
    // FakeHost.
    LinkHost(AppState& s, LinkControl& l, TransmitPath& t) : FakeHost(s), link(l), tx(t) {}
    LinkControl& link;
    TransmitPath& tx;
    void fncComm_Open() override { link.fncComm_Open(); }
    void fncComm_Close() override { link.fncComm_Close(); }
    void SendFramed(const QString& text) override { tx.SendFramed(text); }
    void SendCommand(const QString& text) override { tx.SendCommand(text); }
};

// Members are destroyed in reverse order, so dispatcher goes before bars, and host goes before tx,
// which the host refers to.
struct LinkFixture : ::testing::Test, FakeLink {
    std::unique_ptr<TransmitPath> tx;
    std::unique_ptr<LinkHost> host;
    QWidget strip;
    std::unique_ptr<CommandToolbars> bars;
    std::unique_ptr<CommandDispatcher> dispatcher;
    // echoes gathers each text that TransmitPath hands to its echo callback. The first test
    // expects these texts to carry the trailing CR, as in "g\r".
    QStringList echoes;

    void SetUp() override
    {
        // Interface kind 0 with port 3 is the set-up under which rs, the serial port double,
        // receives the writes. SetUp opens the link and asserts "OK", so each test starts from a
        // live link.
        state.settings.InterfaceKind = 0;
        state.settings.ComPortNumber = 3;
        makeLink();
        tx = std::make_unique<TransmitPath>(state, *link, [this](const QString& t) { echoes << t; });
        host = std::make_unique<LinkHost>(state, *link, *tx);
        bars = std::make_unique<CommandToolbars>(state, &strip);
        dispatcher = std::make_unique<CommandDispatcher>(state, *host, &bars->model());
        // commandKey is wired to ClickCommandMenu here, so a click runs through toolbar,
        // dispatcher, LinkHost, TransmitPath and then rs.
        QObject::connect(bars.get(), &CommandToolbars::commandKey,
                         [this](const QString& key) { dispatcher->ClickCommandMenu(key); });
        link->fncComm_Open();
        ASSERT_EQ(state.LinkState, "OK");
    }

    // These are the keys the dispatcher passes straight to the reader. Excluded are empty keys,
    // "$$" window keys, speed keys ending in "bps", setup keys and SetupCancel, because each of
    // those is handled another way.
    static bool isReaderCommand(const QString& key)
    {
        return !key.isEmpty() && !key.startsWith("$$") && !key.endsWith("bps") &&
               !CommandToolbarModel::setupKeys().contains(key) && key != "SetupCancel";
    }
};

} // namespace

TEST_F(LinkFixture, EveryToolbarCommandReachesTheReaderFramed)
{
    int sent = 0;
    for (int t = 0; t < CommandToolbarModel::kToolbars; ++t) {
        const int count = int(bars->model().buttons(t).size());
        for (int b = 0; b < count; ++b) {
            const int items = int(bars->model().buttons(t)[size_t(b)].menu.size());
            // Menu items are numbered from 1, so i runs from 1 to items. Separators and keys that
            // are not reader commands are skipped.
            for (int i = 1; i <= items; ++i) {
                const CommandMenuItem item = *bars->model().buttons(t)[size_t(b)].item(i);
                if (item.separator || !isReaderCommand(item.key))
                    continue;
                // Draining the double before the click leaves only this click's bytes to compare.
                rs->takeWritten();
                bars->clickMenuItem(t, b, i);
                // A reader command goes out as CR, key, CR; for example "continue" becomes
                // "\rcontinue\r".
                EXPECT_EQ(rs->takeWritten(), "\r" + item.key.toLatin1() + "\r") << t << " " << item.key.toStdString();
                ++sent;
            }
            const QString key = bars->model().buttons(t)[size_t(b)].key;
            if (!isReaderCommand(key))
                continue;
            rs->takeWritten();
            bars->clickButton(t, b);
            EXPECT_EQ(rs->takeWritten(), "\r" + key.toLatin1() + "\r") << t << " " << key.toStdString();
            ++sent;
        }
    }
    // The floor of 150 catches loops that silently skip every button.
    EXPECT_GT(sent, 150);
    EXPECT_TRUE(echoes.contains("g\r"));
}

TEST_F(LinkFixture, SetupCommandsGoOutWithoutEcho)
{
    echoes.clear();
    rs->takeWritten();
    // Item 2 of toolbar 1's "g" button sends TEST=SETUP with the same CR framing, yet nothing
    // reaches the echo callback.
    const int g = bars->buttonIndex(1, "g");
    bars->clickMenuItem(1, g, 2); // "Setup mode"
    EXPECT_EQ(rs->takeWritten(), "\rTEST=SETUP\r");
    bars->clickButton(1, bars->buttonIndex(1, "SetupCancel"));
    EXPECT_EQ(rs->takeWritten(), "\rTEST=STOP\r");
    EXPECT_TRUE(echoes.isEmpty());
}

TEST_F(LinkFixture, SpeedChangeReopensTheSerialLinkAtTheNewSpeed)
{
    // The frame part "E,7,1" must survive the change; only the leading speed is rewritten.
    state.settings.SerialSettings = "9600,E,7,1";
    link->fncComm_Open();
    const int opens = rs->openCount();
    const int closes = rs->closeCount();
    const int speedButton = bars->buttonIndex(0, "9600bps");
    // Speed menu items are numbered from 1: here item 8 is "115200bps" and item 4 is "9600bps".
    bars->clickMenuItem(0, speedButton, 8); // "115200bps"
    EXPECT_EQ(state.settings.SerialSettings, "115200,E,7,1");
    // The reopen runs on a timer, so the event loop is spun for up to 5 s until the dispatcher
    // reports the change over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dispatcher->speedChanging(); }, 5000));
    EXPECT_EQ(rs->settings(), "115200,E,7,1");
    EXPECT_TRUE(rs->isOpen());
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(rs->openCount(), opens + 1);
    EXPECT_GE(rs->closeCount(), closes + 1);
    // The speed button takes the chosen item's key, so it now reads "115200bps".
    EXPECT_EQ(bars->model().buttons(0)[size_t(speedButton)].key, "115200bps");

    // A port that will not open: four tries from an open link, then it stays down with the
    // new speed kept.
    rs->setOpenFails(true);
    const auto before = rs->openAttempts().size();
    bars->clickMenuItem(0, speedButton, 4); // "9600bps"
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dispatcher->speedChanging(); }, 5000));
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(state.settings.SerialSettings, "9600,E,7,1");
    // Starting from an open link, exactly four opens are tried. The new speed stays stored even
    // though the link is left "NG".
    EXPECT_EQ(rs->openAttempts().size() - before, 4);
}
