#include "ptypair.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "link/usbreconnect.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"
#include "readersimulator.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A USB reader on a pseudo-terminal named COM7 in the test's own ports folder. Unplugging
// it closes the pty and removes the COM7 entry, as the device node of a real reader goes.
struct UsbReconnectInWindow : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir ports;
    std::unique_ptr<frmTerm> w;

    QString com7() const { return ports.filePath(QStringLiteral("COM7")); }

    void SetUp() override
    {
        ASSERT_TRUE(ports.isValid());
        qputenv("VELTRIM_PORTS_DIR", QFile::encodeName(ports.path()));
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.InterfaceKind = 1;
        state.settings.ComPortNumber = 7;
    }
    void TearDown() override
    {
        w.reset();
        sim.closePty();
        qunsetenv("VELTRIM_PORTS_DIR");
    }

    void plugIn()
    {
        ASSERT_TRUE(sim.openPty());
        ASSERT_TRUE(sim.linkPty(com7()));
    }

    void open()
    {
        plugIn();
        w = std::make_unique<frmTerm>(state);
        ASSERT_TRUE(state.IsLinkUp());
    }

    void unplug()
    {
        sim.closePty();
        ASSERT_FALSE(QFileInfo::exists(com7()));
        ASSERT_TRUE(EventPump::waitUntil([&] { return !state.IsLinkUp(); }, 10000));
    }

    bool readerAnswers()
    {
        w->SendCommand(QStringLiteral("?ver"));
        return EventPump::waitUntil([&] { return w->views().txtRxData->toPlainText().contains("Sys"); }, 10000);
    }
};

} // namespace

TEST_F(UsbReconnectInWindow, TheLinkComesBackWhenTheReaderDoesAndNothingGoesElsewhere)
{
    open();
    unplug();
    EXPECT_EQ(w->statusBar()->currentMessage(), UsbReconnect::WaitingText(7));

    // Another device appears meanwhile (it may even get the vanished pty's number): the
    // program must not open it, for nothing names it COM7.
    PtyPair other;
    ASSERT_TRUE(other.valid());
    EXPECT_FALSE(EventPump::waitUntil([&] { return state.IsLinkUp(); }, 5 * UsbReconnect::kPollMs));

    plugIn();
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.IsLinkUp(); }, 10000));
    EXPECT_EQ(w->statusBar()->currentMessage(), UsbReconnect::BackText(7));
    EXPECT_TRUE(readerAnswers());
    EXPECT_TRUE(other.readMaster(1, 200).isEmpty());
}

TEST_F(UsbReconnectInWindow, WithTheSettingOffTheLinkStaysDown)
{
    state.settings.UsbReconnect = false;
    open();
    unplug();
    plugIn();
    EXPECT_FALSE(EventPump::waitUntil([&] { return state.IsLinkUp(); }, 10 * UsbReconnect::kPollMs));
    EXPECT_NE(w->statusBar()->currentMessage(), UsbReconnect::WaitingText(7));
}

TEST_F(UsbReconnectInWindow, ALinkTakenElsewhereByHandEndsTheWatch)
{
    open();
    unplug();
    state.settings.InterfaceKind = 0; // the user picks RS-232C meanwhile (COM7 too)
    plugIn();
    EXPECT_FALSE(EventPump::waitUntil([&] { return state.IsLinkUp(); }, 10 * UsbReconnect::kPollMs));
}
