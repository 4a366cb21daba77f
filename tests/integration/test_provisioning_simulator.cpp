/*
 * Walks the main window's provisioning panel step by step from the keyboard against one simulated
 * reader, reached over a pseudo-terminal and loopback TCP and UDP. SetUp links the simulator's pty
 * into a temporary ports folder as COM5 and points the window at it. Each step is started with
 * Space on the button that holds the focus, and pressFocusedStep first checks that focus moved
 * there on its own, then waits for the step to end. A second test checks that a MAC with a bad
 * first byte disables its step and selects the fault.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "link/linkcontrol.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/provisioningpanel.h"
#include "mainwindow/readerlist.h"
#include "readersimulator.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The provisioning panel driven from the keyboard against the simulated reader: its serial
// side on a pseudo-terminal (COM 5 through the ports folder), its network side on loopback
// TCP and UDP. Nothing leaves 127.0.0.1.
struct ProvisioningWindow : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir ports;
    std::unique_ptr<frmTerm> w;

    void SetUp() override
    {
        ASSERT_TRUE(sim.openPty());
        ASSERT_TRUE(sim.listenTcp(0));
        ASSERT_TRUE(sim.bindUdp(0));
        qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
        // The window takes its serial ports from the folder in this variable, so the link makes
        // the pty appear as COM5, matching ComPortNumber.
        ASSERT_TRUE(QFile::link(sim.ptySlavePath(), ports.filePath("COM5")));
        state.settings.JapaneseSystem = 0;
        state.settings.QuoddlexMode = 1;
        state.settings.InterfaceKind = 0;
        state.settings.ComPortNumber = 5;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        w = std::make_unique<frmTerm>(state);
        // The simulator's UDP port is known only after binding, so it is set on the link after the
        // window is built.
        w->link().udpRemotePort = sim.udpPort();
        w->show();
        w->activateWindow();
        // Key clicks go to the focus widget, so the window must be active before any test types.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override
    {
        w.reset();
        qunsetenv("VELTRIM_PORTS_DIR");
    }

    ProvisioningPanel& panel() { return *Child<ProvisioningPanel>(*w, "picProduct"); }
    // Step buttons cmdComm<i> and their boxes txtComm<i>, found by index.
    QPushButton* button(int i) { return Child<QPushButton>(*w, QStringLiteral("cmdComm%1").arg(i)); }
    QLineEdit* box(int i) { return Child<QLineEdit>(*w, QStringLiteral("txtComm%1").arg(i)); }
    QString focused() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    // Space on the focused step button; returns once the step has ended.
    bool pressFocusedStep(const char* expected)
    {
        // Fails without pressing if focus is anywhere else, so each test proves that every step
        // hands focus on to the next.
        if (focused() != QLatin1String(expected)) {
            ADD_FAILURE() << "focus on " << focused().toStdString() << ", expected " << expected;
            return false;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(panel().steps()->running());
        EXPECT_FALSE(button(3)->isEnabled()); // the row is off while the step runs
        // Allows up to 30 s for the step to end and returns whether it ended.
        return EventPump::waitUntil([&] { return !panel().steps()->running(); }, 30000);
    }
};

} // namespace

TEST_F(ProvisioningWindow, StepsInOrderFromTheKeyboard)
{
    // Cleared so each rawReceived check sees only this test's bytes.
    sim.clearLog();

    box(0)->setFocus();
    // Typing the COM number moves focus to step 0's button.
    QTest::keyClicks(box(0), "5");
    ASSERT_TRUE(pressFocusedStep("cmdComm0"));
    // Step 0 sends one CR-framed query on the serial side.
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Pty), QByteArray("\r?\r"));

    QTest::keyClicks(box(1), "00-2a-0b");
    // Typed lower-case MAC digits are shown in upper case, and the label shows its text for a
    // valid MAC.
    EXPECT_EQ(box(1)->text(), "00-2A-0B");
    EXPECT_EQ(Child<QLabel>(*w, "lblProduct0")->text(), QString::fromUtf8("ZQIM-7721NET向けのマックアドレスです"));
    ASSERT_TRUE(pressFocusedStep("cmdComm1"));
    // A finished step's button takes the success colour, and step 3 becomes enabled.
    EXPECT_EQ(button(1)->palette().color(QPalette::Button), ProvisioningPanel::successColour());
    EXPECT_TRUE(button(3)->isEnabled());

    ASSERT_TRUE(pressFocusedStep("cmdComm2"));
    // After step 2 the serial log holds step 0's query and then the setting commands, with the
    // three typed bytes as the last three of the MAC that is written.
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Pty), QByteArray("\r?\r"
                                                                      "\rORVANEMAC=02-7B-C4-00-2A-0B,quoddlex\r"
                                                                      "\rSET=DFT\r\rSET=LAN\r\rWSETS\r"
                                                                      "\r?LAN\r"
                                                                      "\rRESET\r"));

    ASSERT_TRUE(pressFocusedStep("cmdComm3"));
    // Step 3 searches over UDP with the two queries and lists the one reader found, with its
    // address, TCP port and the typed MAC.
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Udp), QByteArray("\r?netstat\r\r?who\r"));
    EXPECT_EQ(button(3)->palette().color(QPalette::Button), ProvisioningPanel::successColour());
    auto* list = Child<ReaderList>(*w, "lvwZQIM7720NET");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(ReaderList::IpAddress), "127.0.0.1");
    EXPECT_EQ(row->text(ReaderList::Port).toInt(), sim.tcpPort());
    EXPECT_EQ(row->text(ReaderList::Mac), "00-2A-0B");
    // ReplyCapture is back at 0 once the search is over.
    EXPECT_EQ(state.ReplyCapture, 0);

    ASSERT_EQ(focused(), "lvwZQIM7720NET");
    QTest::keyClick(list, Qt::Key_Return); // the first reader is chosen already
    EXPECT_EQ(box(4)->text(), "127.0.0.1");
    EXPECT_EQ(box(5)->text().toInt(), sim.tcpPort());
    // Step 4 connects over TCP, sends one query and leaves the link in TCP mode (InterfaceKind 3).
    ASSERT_TRUE(pressFocusedStep("cmdComm4"));
    EXPECT_EQ(sim.tcpClientCount(), 1);
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Tcp), QByteArray("\r?\r"));
    EXPECT_EQ(button(4)->palette().color(QPalette::Button), ProvisioningPanel::successColour());
    EXPECT_EQ(state.settings.InterfaceKind, 3);
    // Back to the COM box for the next reader.
    EXPECT_EQ(focused(), "txtComm0");
    // Every step button except step 1 is enabled again; step 1 may be either.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(button(i)->isEnabled() || i == 1) << i;

    // The docs' picture of the panel, when asked for (VELTRIM_DOC_PICTURES=folder).
    if (const QString folder = qEnvironmentVariable("VELTRIM_DOC_PICTURES"); !folder.isEmpty()) {
        EXPECT_TRUE(panel().grab().save(folder + "/provisioning-panel.png"));
    }
}

TEST_F(ProvisioningWindow, AnInvalidMacKeepsTheFocusWithTheFaultSelected)
{
    box(1)->setFocus();
    // A first byte of 03 breaks the rule the label shows, so step 1 stays disabled.
    QTest::keyClicks(box(1), "03-2A-0B");
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_EQ(Child<QLabel>(*w, "lblProduct0")->text(),
              QString::fromUtf8("先頭２バイトは\"00\", \"01\", \"02\"にして下さい"));
    // The fault is selected a little later, so the check waits up to 2 s instead of testing at
    // once.
    EXPECT_TRUE(EventPump::waitUntil([&] { return box(1)->selectedText() == "03"; }, 2000));
    EXPECT_EQ(focused(), "txtComm1");
}
