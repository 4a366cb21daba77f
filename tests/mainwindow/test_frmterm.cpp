/*
 * Tests frmTerm end to end over the FakePorts ports: typing and framing commands, the two receive
 * views, keyboard handling (help strip, speed keys, function keys, hex boxes), the close rules,
 * link icon clicks, developer flags and tools, file drops, menu activation per model family and
 * link kind, logging, the reader list, transfers, image capture, and how long texts fit the
 * layout. WindowFixture builds a fresh window from the RS-232C and USB ports each time make is
 * called, after the test has set any settings, and the window opens its link at once. KindItem and
 * ConfigToolActions find the menu items several tests check. Modal dialogs are answered by timers
 * set before the call that opens them, because that call blocks until the dialog closes.
 */
#include "link/receivepath.h"
#include "app/appstate.h"
#include "app/eventpump.h"
#include "fakeserialport.h"
#include "commands/commandtoolbars.h"
#include "commands/commandbuttons.h"
#include "commands/commandimages.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/logfile.h"
#include "mainwindow/readerlist.h"
#include "readersimulator.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/provisioningpanel.h"
#include "mainwindow/transmitrow.h"
#include "mainwindow/linkicon.h"
#include "mainwindow/portinfopanel.h"
#include "app/frmabout.h"
#include "transfer/transferservice.h"
#include "image/imagearea.h"
#include "image/imagebar.h"
#include "mainwindow/imagefolderlabel.h"
#include "image/serialcapture.h"
#include <QPointer>
#include <QStatusBar>
#include "children.h"
#include "fakelink.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QFile>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// make can run more than once in a test; assigning w replaces and destroys the previous window.
struct WindowFixture : ::testing::Test, FakePorts {
    AppState state;
    std::unique_ptr<frmTerm> w;

    void make()
    {
        state.settings.JapaneseSystem = 0;
        w = std::make_unique<frmTerm>(state, newRs232c(), newUsb());
        w->show();
    }
};

// The Setup menu item of a link kind (0, 1, 3, 4, 5).
QAction* KindItem(const QObject& w, int kind)
{
    // The array is indexed by kind number; kind 2 has no item, so its name is empty.
    const char* names[] = {"mnuCOM", "mnuUSB", "", "mnuTCP", "mnuUDP", "mnuServer"};
    return Child<QAction>(w, names[kind]);
}

// The Tools menu items of the configuration tools (and their separator).
QList<QAction*> ConfigToolActions(const QObject& w)
{
    QList<QAction*> found;
    for (QAction* a : Child<QMenu>(w, "mnuTools")->actions())
        if (QStringList{"$$", "$$LoadConfig$$", "$$SetupImager$$", "$$SaveConfig$$"}.contains(a->data().toString()))
            found << a;
    // Because of this check, every caller also verifies that exactly four items are found.
    EXPECT_EQ(found.size(), 4);
    return found;
}

} // namespace

TEST_F(WindowFixture, TypedCommandGoesOutFramedAndIsEchoed)
{
    make();
    ASSERT_EQ(state.LinkState, "OK"); // RS-232C on the double
    // takeWritten drains what the window wrote while opening, so the next check sees only this
    // command.
    rs->takeWritten();
    QTest::keyClicks(Child<QLineEdit>(*w, "txtTxData"), "ABC");
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Return);
    // The default framing puts a CR before and after the text; the echo adds a newline to the
    // plain view, the text is added to the history combo, and the box is cleared.
    EXPECT_EQ(rs->takeWritten(), QByteArray("\rABC\r"));
    EXPECT_EQ(w->views().txtRxData->toPlainText(), "ABC\n");
    EXPECT_EQ(Child<QComboBox>(*w, "cboTxData")->count(), 1);
    EXPECT_TRUE(Child<QLineEdit>(*w, "txtTxData")->text().isEmpty());

    // Terminator preset CR LF with an empty header.
    w->transmitRow().ApplyHeaderPreset(0);
    w->transmitRow().ApplyTerminatorPreset(3);
    Child<QLineEdit>(*w, "txtTxData")->setText("ABC");
    w->transmitRow().SubmitTransmitBox();
    EXPECT_EQ(rs->takeWritten(), QByteArray("ABC\r\n"));

    // Hex mode writes the bytes as they stand and shows nothing.
    Child<QToolButton>(*w, "cmdTxASCII")->click();
    Child<QLineEdit>(*w, "txtTxData")->setText("1B4130");
    w->transmitRow().SubmitTransmitBox();
    EXPECT_EQ(rs->takeWritten(), QByteArray("\x1b"
                                            "A0"));
}

TEST_F(WindowFixture, HeaderBoxIsPaddedWhenLeft)
{
    make();
    Child<QLineEdit>(*w, "txtHead1")->setText("2");
    // Leaving the box pads a single hex digit to two and stores that byte in HeaderText; "00"
    // empties the box.
    w->transmitRow().FramingBoxLeft(Child<QLineEdit>(*w, "txtHead1"), true);
    EXPECT_EQ(Child<QLineEdit>(*w, "txtHead1")->text(), "02");
    EXPECT_EQ(state.HeaderText, QByteArray("\x02"));
    Child<QLineEdit>(*w, "txtHead1")->setText("00");
    w->transmitRow().FramingBoxLeft(Child<QLineEdit>(*w, "txtHead1"), true);
    EXPECT_EQ(Child<QLineEdit>(*w, "txtHead1")->text(), "");
}

TEST_F(WindowFixture, ReceivedBytesShowInBothViews)
{
    make();
    // The bytes are STX, AB, ETX, CR and LF; CR LF shows as one newline in both views.
    rs->injectReceived(QByteArray("\x02"
                                  "AB\x03\r\n"));
    // The plain view leaves control bytes out; the control-code view tags them.
    EXPECT_EQ(w->views().txtRxData->toPlainText(), "AB\n");
    EXPECT_EQ(w->views().rtfRxData->toPlainText(), "[02]AB[03]\n");

    // Views drop their first 16383 characters once they hold more than 49151.
    w->views().clear();
    w->views().ShowTxtData(QString(50000, u'x'));
    w->views().flush();
    w->views().ShowTxtData("y");
    w->views().flush();
    // After 50000 characters, adding one more passes 49151, so the first 16383 are dropped: 50001
    // − 16383 = 33618 remain.
    EXPECT_EQ(w->views().txtRxData->toPlainText().size(), 50000 - 16383 + 1);
}

TEST_F(WindowFixture, TypingOnAnyControlFillsTheTransmitBox)
{
    make();
    // Keys typed on the receive view are passed on to the transmit box.
    QTest::keyClicks(w->views().txtRxData, "hi");
    EXPECT_EQ(Child<QLineEdit>(*w, "txtTxData")->text(), "hi");
}

TEST_F(WindowFixture, ShiftCtrlShowsTheHelpStripAndSpeedKeysReopen)
{
    state.settings.SerialSettings = "19200,N,8,1";
    make();
    // As the platform reports it: Ctrl pressed while Shift is held.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier);
    QApplication::sendEvent(Child<QLineEdit>(*w, "txtTxData"), &press);
    EXPECT_FALSE(Child<QLabel>(*w, "picHelp")->isHidden());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(Child<QLineEdit>(*w, "txtTxData"), &release);
    EXPECT_TRUE(Child<QLabel>(*w, "picHelp")->isHidden());

    QTest::keyClick(w.get(), Qt::Key_Backslash, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(state.settings.SerialSettings, "38400,N,8,1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->dispatcher().speedChanging(); }, 5000));
    EXPECT_EQ(rs->settings(), "38400,N,8,1");
    EXPECT_EQ(state.LinkState, "OK");
    // Ctrl+Shift+4 selects 115200.
    QTest::keyClick(w.get(), Qt::Key_4, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(state.settings.SerialSettings, "115200,N,8,1");
}

TEST_F(WindowFixture, CloseIsRefusedWhileBusyAndDropsAPendingSerialLinkFirst)
{
    make();
    state.MacroRunning = true;
    EXPECT_FALSE(w->close());
    state.MacroRunning = false;

    rs->setOutBufferCount(5);
    // With 5 bytes still waiting to go out, this close drops the link and closes the port but is
    // still refused; the next close succeeds.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_FALSE(rs->isOpen());
    EXPECT_TRUE(w->close());
}

TEST_F(WindowFixture, LinkIconSingleClickTogglesDoubleClickOpensProperties)
{
    make();
    ASSERT_EQ(state.LinkState, "OK");
    // A single click is known only once the double-click time has passed.
    QTest::mouseClick(Child<QLabel>(*w, "picComm"), Qt::LeftButton);
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
    QTest::mouseClick(Child<QLabel>(*w, "picComm"), Qt::LeftButton);
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "OK"; }, 3000));

    // A second click inside the double-click window goes to the properties instead of
    // toggling: the link ends up open (reopened by their OK), not closed. The clicks are
    // queued as the platform delivers them: press, release, press, double click, release.
    const int opensBefore = rs->openCount();
    // The double click opens the properties dialog modally while events are being processed, so
    // this timer presses OK on whatever modal widget is active 300 ms later.
    QTimer::singleShot(300, [] {
        if (auto* dlg = QApplication::activeModalWidget())
            dlg->findChild<QPushButton*>("cmdOK")->click();
    });
    const QPointF at(5, 5);
    const QPointF global = Child<QLabel>(*w, "picComm")->mapToGlobal(at);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // Release events report no button held; press and double-click events report the left
        // button.
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QCoreApplication::postEvent(Child<QLabel>(*w, "picComm"),
                                    new QMouseEvent(t, at, global, Qt::LeftButton, held, Qt::NoModifier));
    }
    EventPump::waitUntil([&] { return rs->openCount() > opensBefore; }, 3000);
    // Exactly one extra open shows the double click reopened the link once and did not also toggle
    // it.
    EXPECT_EQ(rs->openCount(), opensBefore + 1);
}

TEST_F(WindowFixture, ToolsFollowTheDeveloperFlags)
{
    // With both developer flags on, the configuration tools and the product panel show; one click
    // on picTool0 hides them all.
    state.settings.FenwrightMode = 1;
    state.settings.QuoddlexMode = 1;
    make();
    for (QAction* a : ConfigToolActions(*w))
        EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(Child<QWidget>(*w, "picProduct")->isHidden());
    QTest::mouseClick(Child<QLabel>(*w, "picTool0"), Qt::LeftButton); // tools off
    EXPECT_TRUE(Child<QWidget>(*w, "picProduct")->isHidden());
    for (QAction* a : ConfigToolActions(*w))
        EXPECT_FALSE(a->isVisible());
}

TEST_F(WindowFixture, DroppedFilesGoToTheirSenderByExtension)
{
    make();
    QStringList macro, text, binary;
    // Extensions are matched regardless of case (a.PRM, c.S); files with another extension or with
    // none go to the registerOtherFiles handler.
    w->dropRouter().registerExtensions({"prm"}, [&](const QString& p) { macro << p; });
    w->dropRouter().registerExtensions({"txt", "s", "log", "hex"}, [&](const QString& p) { text << p; });
    w->dropRouter().registerOtherFiles([&](const QString& p) { binary << p; });
    for (const char* p : {"/x/a.PRM", "/x/b.txt", "/x/c.S", "/x/d.log", "/x/e.hex", "/x/f.bin", "/x/g"})
        w->RouteDroppedFile(p);
    EXPECT_EQ(macro, QStringList({"/x/a.PRM"}));
    EXPECT_EQ(text, QStringList({"/x/b.txt", "/x/c.S", "/x/d.log", "/x/e.hex"}));
    EXPECT_EQ(binary, QStringList({"/x/f.bin", "/x/g"}));
    EXPECT_TRUE(Child<QMenu>(*w, "mnuTools")->isEnabled());
}

TEST_F(WindowFixture, FunctionKeysSendTheirCommands)
{
    make();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* sent;
        const char* box;
    };
    // Each key either writes a framed command or fills the box with text without sending anything;
    // Alt+F5 does neither.
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "\rg\r", ""},
        {Qt::Key_F5, Qt::ShiftModifier, "\rnocam\r", ""},
        {Qt::Key_F1, Qt::ControlModifier, "\rPRNTTRC\r", ""},
        {Qt::Key_F2, Qt::ControlModifier, "\rPRNTTRCOLD\r", ""},
        {Qt::Key_F3, Qt::ShiftModifier, "\rcheese\r", ""},
        {Qt::Key_F8, Qt::ControlModifier, "\rEXIT\r", ""},
        {Qt::Key_F9, Qt::ControlModifier, "\rUPDATE\r", ""},
        {Qt::Key_F11, Qt::ControlModifier, "\rSUMCHK=FF,FF,FF,FF\r", ""},
        {Qt::Key_F12, Qt::ControlModifier, "\rFWRITE=decApp2\r", ""},
        {Qt::Key_F3, Qt::ControlModifier, "", "FWRITE=Image1.BMP"},
        {Qt::Key_F4, Qt::ControlModifier, "", "BMP=Image1.BMP"},
        {Qt::Key_F5, Qt::AltModifier, "", ""},
    };
    for (const auto& c : cases) {
        rs->takeWritten();
        Child<QLineEdit>(*w, "txtTxData")->clear();
        QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), c.key, c.mods);
        EXPECT_EQ(rs->takeWritten(), QByteArray(c.sent)) << c.sent << c.box;
        EXPECT_EQ(Child<QLineEdit>(*w, "txtTxData")->text(), c.box);
    }
    // A picture transfer owning a port blocks the command keys.
    struct : StreamTaker {
        void streamReadable(int) override {}
    } picture;
    const ReceiveClaim claim = w->receivePath().claims().claim(LinkControl::RS232C, picture);
    rs->takeWritten();
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F5);
    EXPECT_TRUE(rs->takeWritten().isEmpty());
    EXPECT_FALSE(w->close());
}

TEST_F(WindowFixture, ActivationFollowsTheModelFamilyAndLinkKind)
{
    struct Case {
        int family;
        bool usb;
        bool net;
    };
    // Each family sets whether the USB item and the network kinds 3, 4 and 5 are enabled; RS-232C
    // is enabled for every family.
    const Case cases[] = {{0, true, false}, {1, true, true}, {2, true, false}, {3, false, true}};
    for (const auto& c : cases) {
        state.settings.ModelFamily = c.family;
        make();
        EXPECT_EQ(KindItem(*w, 1)->isEnabled(), c.usb) << c.family;
        for (int k : {3, 4, 5})
            EXPECT_EQ(KindItem(*w, k)->isEnabled(), c.net) << c.family << " kind " << k;
        EXPECT_TRUE(KindItem(*w, 0)->isEnabled());
    }
    // Family 4 leaves USB as it was and disables the network kinds.
    state.settings.ModelFamily = 4;
    w->Activate();
    EXPECT_FALSE(KindItem(*w, 1)->isEnabled()); // as family 3 left it
    EXPECT_FALSE(KindItem(*w, 3)->isEnabled());

    // Developer mode shows the debug label and the model combo; switching it off hides the combo
    // again on the next Activate.
    state.settings.DevelopMode = 1;
    w->Activate();
    EXPECT_FALSE(Child<QLabel>(*w, "lblDebug")->isHidden());
    EXPECT_FALSE(Child<QComboBox>(*w, "cboModel")->isHidden());
    state.settings.DevelopMode = 0;
    w->Activate();
    EXPECT_TRUE(Child<QComboBox>(*w, "cboModel")->isHidden());
}

TEST_F(WindowFixture, SetupMenuOpensThePropertiesDialogModally)
{
    make();
    ASSERT_EQ(state.LinkState, "OK");
    // Cancel leaves the link closed; OK opens the chosen kind again.
    for (const bool ok : {false, true}) {
        // The timer is set before the trigger because the trigger blocks while the modal dialog
        // runs; in both rounds the kind's item stays checked.
        QTimer::singleShot(50, [ok] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(dlg->windowTitle().endsWith(" Property"));
            dlg->findChild<QPushButton*>(ok ? "cmdOK" : "cmdCancel")->click();
        });
        KindItem(*w, 0)->trigger();
        EXPECT_EQ(state.LinkState, ok ? "OK" : "NG");
        EXPECT_TRUE(KindItem(*w, 0)->isChecked());
    }
}

TEST_F(WindowFixture, ConfigToolButtonsFollowTheToolsIcon)
{
    state.settings.ModelFamily = 1;
    make();
    auto configButtons = [this] {
        QList<QToolButton*> found;
        // Walks toolbar 1's buttons until button returns null, taking the model's key at the same
        // index for each one.
        for (int b = 0; w->commandToolbars().button(1, b); ++b)
            if (CommandToolbars::isConfigToolKey(w->commandToolbars().model().buttons(1)[size_t(b)].key))
                found << w->commandToolbars().button(1, b);
        return found;
    };
    ASSERT_FALSE(configButtons().isEmpty());
    for (QToolButton* b : configButtons())
        EXPECT_FALSE(b->isVisible());
    QTest::mouseClick(Child<QLabel>(*w, "picTool0"), Qt::LeftButton); // tools on
    EventPump::pump(); // the toolbar lays out its shown buttons on its next turn
    for (QToolButton* b : configButtons())
        EXPECT_TRUE(b->isVisible());
}

TEST_F(WindowFixture, ShiftedSpeedKeysAndTheLockedLogo)
{
    state.settings.SerialSettings = "9600,N,8,1";
    make();
    // With Shift held, the platform reports the keys' shifted characters.
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_At, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(state.settings.SerialSettings, "38400,N,8,1");
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Bar, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(state.settings.SerialSettings, "57600,N,8,1");
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_QuoteDbl, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(state.settings.SerialSettings, "38400,N,8,1");

    // A speed key pressed while the previous change still reopens takes over from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->dispatcher().speedChanging(); }, 5000));
    EXPECT_EQ(rs->settings(), "38400,N,8,1");
    // While the main menus are locked, a click on the logo leaves the link open, even after the
    // double-click time has passed.
    w->LockMainMenus();
    ASSERT_EQ(state.LinkState, "OK");
    QTest::mouseClick(Child<QLabel>(*w, "picCopylight"), Qt::LeftButton);
    EventPump::sleepMs(LinkIcon::kDoubleClickMs + 100);
    EXPECT_EQ(state.LinkState, "OK");
    w->UnlockMainMenus();
}

TEST_F(WindowFixture, ClearTextEmptiesViewsTransmitBoxAndServerList)
{
    make();
    rs->injectReceived("hello\r");
    Child<QLineEdit>(*w, "txtTxData")->setText("typed");
    // The row is added straight to the tree to stand for a server's entry.
    new QTreeWidgetItem(Child<QTreeWidget>(*w, "lvwRxData"), {"127.0.0.1:5000", "x"});
    // The clear command empties both views, the transmit box and the server list, and hides
    // txtSubData.
    w->ClickCommandMenu("$$LogClear$$");
    EXPECT_TRUE(w->views().txtRxData->toPlainText().isEmpty());
    EXPECT_TRUE(w->views().rtfRxData->toPlainText().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(*w, "txtTxData")->text().isEmpty());
    EXPECT_EQ(Child<QTreeWidget>(*w, "lvwRxData")->topLevelItemCount(), 0);
    EXPECT_TRUE(Child<QPlainTextEdit>(*w, "txtSubData")->isHidden());
}

TEST_F(WindowFixture, LogButtonShowsRecordingWhileTheLogIsOpenAfterItsClear)
{
    make();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(w->log().fncLogOpen(dir.filePath("session.TXT")));
    QToolButton* button = nullptr;
    // The log button is found by its key property among the tool buttons visible in the window.
    for (QToolButton* tb : w->findChildren<QToolButton*>())
        if (tb->isVisibleTo(w.get()) && tb->property("key").toString() == "$$LogSave$$")
            button = tb;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->property("recording").toBool());
    // "Clear Log" from the button's own menu: the button takes the clear key and picture and
    // still shows that the log records.
    QAction* clear = nullptr;
    for (QAction* a : button->menu()->actions())
        if (a->text() == "Clear Log")
            clear = a;
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    ASSERT_TRUE(w->log().isOpen());
    EXPECT_EQ(button->property("key").toString(), "$$LogClear$$");
    EXPECT_EQ(button->property("commandImage").toInt(), CommandImage::LogClear);
    EXPECT_TRUE(button->property("recording").toBool());
    // The icon must match CommandImages::picture for LogClear called with true, pixel for pixel.
    EXPECT_EQ(button->icon().pixmap(CommandImages::kSize).toImage(),
              CommandImages::picture(CommandImage::LogClear, true).toImage());
    w->log().close();
    EXPECT_FALSE(button->property("recording").toBool());
    EXPECT_EQ(button->property("commandImage").toInt(), CommandImage::LogOff);
}

TEST_F(WindowFixture, LogFollowsThePlainViewAndAFailingWriteClosesIt)
{
    make();
    QTemporaryDir dir;
    const QString path = dir.filePath("session.TXT");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("before\r\n");
    existing.close();

    QString chosen = path;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int retryBoxes = 0;
    // The three callbacks answer, in order, the file chooser, the append question and the retry
    // question; the retry callback counts its calls and returns false, which is Cancel.
    w->log().setUi({[&](const QString&, const QString&) { return chosen; }, [&](const QString&) { return answer; },
                    [&](const QString&) {
                        ++retryBoxes;
                        return false;
                    }});

    // F12 opens the chosen file, and the answer Yes appends to the existing "before\r\n".
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F12); // $$LogSave$$: open, appending on Yes
    ASSERT_TRUE(w->log().isOpen());
    EXPECT_TRUE(w->windowTitle().endsWith(" - " + path));
    rs->injectReceived("A\rB\n");
    w->log().close();
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The CR ends a line written as CR LF, and the trailing LF adds nothing by the time the log
    // closes.
    EXPECT_EQ(log.readAll(), QByteArray("before\r\nA\r\nB"));
    log.close();

    answer = QMessageBox::No; // replaces the old content
    w->log().fncLogOpen();
    rs->injectReceived("C");
    w->log().close();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("C"));
    log.close();

    // A device that takes nothing: Retry/Cancel, Cancel closes the log, the views keep all.
    ASSERT_TRUE(w->log().fncLogOpen("/dev/full"));
    rs->injectReceived("D");
    // Writing to /dev/full fails; one retry question appears, its Cancel closes the log, and the
    // views still end with the C and D received.
    EXPECT_EQ(retryBoxes, 1);
    EXPECT_FALSE(w->log().isOpen());
    w->views().flush();
    EXPECT_TRUE(w->views().txtRxData->toPlainText().endsWith("CD"));
}

TEST_F(WindowFixture, ReaderListRowFillsTheTcpBoxesAndComparesTheFactoryAddress)
{
    make();
    Child<ReaderList>(*w, "lvwZQIM7720NET")
        ->applyReply(3, "127.0.0.11", QString::fromLatin1(ReaderSimulator::whoText(27110, "00-00-0B") + "\r"));
    QTreeWidgetItem* row = Child<ReaderList>(*w, "lvwZQIM7720NET")->topLevelItem(0);
    row->setSelected(true);
    Child<ProvisioningPanel>(*w, "picProduct")->PickReaderListRow();
    EXPECT_EQ(Child<QLineEdit>(*w, "txtComm4")->text(), "127.0.0.11");
    EXPECT_EQ(Child<QLineEdit>(*w, "txtComm5")->text(), "27110");
    EXPECT_EQ(Child<QLabel>(*w, "lblProduct1")->text(), QString::fromUtf8("出荷時アドレスと通信します"));

    Child<ReaderList>(*w, "lvwZQIM7720NET")
        ->applyReply(3, "127.0.0.11", QString::fromLatin1(ReaderSimulator::whoText(27110, "00-00-0C") + "\r"));
    Child<ProvisioningPanel>(*w, "picProduct")->PickReaderListRow();
    // The second reply differs only in its address field, and the label's text changes with it.
    EXPECT_EQ(Child<QLabel>(*w, "lblProduct1")->text(), QString::fromUtf8("出荷時アドレスと違います"));
}

TEST(WindowClose, ACloseDuringASpeedChangeEndsTheChangeWithTheWindow)
{
    AppState state;
    state.settings.JapaneseSystem = 0;
    state.settings.SerialSettings = "9600,N,8,1";
    // The window is built on the heap with WA_DeleteOnClose so the QPointer can show when it is
    // deleted.
    QPointer<frmTerm> w = new frmTerm(state, std::make_unique<FakeSerialPort>(), std::make_unique<FakeSerialPort>());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    ASSERT_EQ(state.LinkState, "OK");
    // The change waits on a timer, not on the stack: the close goes through at once, and the
    // reopen that was due must not touch the window or its ports afterwards.
    QTest::keyClick(w.data(), Qt::Key_4, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(w->dispatcher().speedChanging());
    EXPECT_EQ(state.settings.SerialSettings, "115200,N,8,1");
    EXPECT_TRUE(w->close());
    EXPECT_EQ(state.OperationDepth, 0);
    EXPECT_TRUE(EventPump::waitUntil(
        [&] {
            // Sending posted DeferredDelete events by hand carries out the deletion that the close
            // queued, so the QPointer can become null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull();
        },
        3000));
    // Well past the reopen's first pause: nothing fires into the destroyed window.
    EventPump::sleepMs(300);
    // The link stays down: the reopen that was due never ran.
    EXPECT_EQ(state.LinkState, "NG");
}

TEST_F(WindowFixture, HexBoxesKeepTheirEditingKeys)
{
    make();
    auto* head = Child<QLineEdit>(*w, "txtHead0");
    head->setFocus();
    // Typed hex digits are turned to uppercase; Ctrl+A followed by Delete still clears the box.
    QTest::keyClicks(head, "0d");
    EXPECT_EQ(head->text(), "0D");
    QTest::keyClick(head, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(head, Qt::Key_Delete);
    EXPECT_EQ(head->text(), "");
    // The transmit box in hexadecimal mode filters typing but lets Delete through.
    Child<QToolButton>(*w, "cmdTxASCII")->click();
    auto* box = Child<QLineEdit>(*w, "txtTxData");
    // The non-hex characters x and z are dropped; Home followed by Delete removes the first digit.
    QTest::keyClicks(box, "1bxz41");
    EXPECT_EQ(box->text(), "1B41");
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "B41");
}

TEST_F(WindowFixture, PortPanelStaysInsideTheImageAreaWhenItGrows)
{
    make();
    w->resize(1000, 700);
    auto* panel = Child<QWidget>(*w, "picComInfo");
    auto* area = panel->parentWidget();
    w->linkView().showPortInfo(w->link().portInfoFor(0));
    // processEvents lets the layout run after each change, before the geometry is measured.
    QCoreApplication::processEvents();
    static_cast<PortInfoPanel*>(panel)->showResponseTime(123456789);
    QCoreApplication::processEvents();
    // A very long response time widens the panel, but its right edge must stay inside the image
    // area.
    EXPECT_LE(panel->geometry().right(), area->width()) << panel->geometry().right() << " > " << area->width();
    // Hidden and shown again after the area shrank.
    panel->hide();
    w->resize(800, 700);
    QCoreApplication::processEvents();
    w->linkView().showPortInfo(w->link().portInfoFor(0));
    QCoreApplication::processEvents();
    EXPECT_LE(panel->geometry().right(), area->width());
}

TEST_F(WindowFixture, ResponseTimeArrivingWhilePortPanelIsHiddenShowsWhenItOpens)
{
    make();
    auto* panel = Child<PortInfoPanel>(*w, "picComInfo");
    panel->hide();
    // A response time set while the panel is hidden is kept and shown when the panel next opens.
    panel->showResponseTime(77);
    QCoreApplication::processEvents();
    w->linkView().showPortInfo(w->link().portInfoFor(0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    auto* label = Child<QLabel>(*w, "lblDispTime");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Response time : 77 ms"));
}

TEST_F(WindowFixture, ToolbarHexButtonHidesTheToolOnTheServersButDoesNotShowIt)
{
    make();
    w->ShowHexTool();
    ASSERT_TRUE(w->hexToolWindow().isVisible());
    state.settings.InterfaceKind = 5;
    // On kind 5 the toolbar toggle only hides the hex tool: a second toggle leaves it hidden, and
    // only on kind 0 does the toggle show it again.
    emit w->commandToolbars().toggleHexTool();
    EXPECT_FALSE(w->hexToolWindow().isVisible());
    emit w->commandToolbars().toggleHexTool();
    EXPECT_FALSE(w->hexToolWindow().isVisible());
    state.settings.InterfaceKind = 0;
    emit w->commandToolbars().toggleHexTool();
    EXPECT_TRUE(w->hexToolWindow().isVisible());
}

TEST_F(WindowFixture, DeveloperFlagsSwitchedInTheAboutBoxApplyWhenItCloses)
{
    state.settings.DevelopMode = 0;
    state.settings.DevelopPassword = "dev";
    make();
    ASSERT_TRUE(Child<QLabel>(*w, "lblDebug")->isHidden());
    // The timer types the password into the modal About box and presses OK; ClickCommandMenu
    // returns once the box closes, and the flags apply then.
    QTimer::singleShot(100, [] {
        auto* box = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->txtPassword->setText("dev");
        box->clickOK();
    });
    w->ClickCommandMenu("$$Version$$");
    EXPECT_EQ(state.settings.DevelopMode, 1);
    EXPECT_FALSE(Child<QLabel>(*w, "lblDebug")->isHidden());
    EXPECT_FALSE(Child<QComboBox>(*w, "cboModel")->isHidden());
}

TEST_F(WindowFixture, ATransferLocksTheMenusShowsCancelAndEveryWayOutUnlocks)
{
    make();
    auto* cancel = Child<QPushButton>(*w, "cmdCancelSend");
    auto* tools = Child<QMenu>(*w, "mnuTools");
    {
        // begin must return a scope; while it lives the cancel button shows and the menus are
        // disabled.
        auto scope = w->transfers().begin("Sending", 1000);
        ASSERT_TRUE(scope);
        EXPECT_FALSE(cancel->isHidden());
        EXPECT_FALSE(tools->isEnabled());
        scope->progress(500);
        // F9 is the Cancel button while it shows.
        QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F9);
        // F9 cancels the transfer and sets TransferAbort.
        EXPECT_TRUE(scope->cancelled());
        EXPECT_TRUE(state.TransferAbort);
        // A close meanwhile waits for the transfer.
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
    } // the scope's owner goes away without finishing: still unlocked
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_TRUE(tools->isEnabled());
    // The close asked for during the transfer goes through now.
    EXPECT_TRUE(EventPump::waitUntil([&] { return !w->isVisible(); }, 2000));
}

TEST_F(WindowFixture, InternalKeysNoFeatureHasTakenAreReportedNotSent)
{
    make();
    rs->takeWritten();
    // Every function key and file kind has its feature by now; an internal key nobody took
    // still goes through the same report.
    w->ClickCommandMenu("$$NoSuchFeature$$");
    EXPECT_TRUE(rs->takeWritten().isEmpty());
    ASSERT_NE(w->statusBar(), nullptr);
    EXPECT_FALSE(w->statusBar()->isHidden());
    EXPECT_TRUE(w->statusBar()->currentMessage().contains("not available"))
        << w->statusBar()->currentMessage().toStdString();
}

TEST_F(WindowFixture, BitmapMenuAndImageBarChooseTheCaptureOptionsTogether)
{
    state.settings.InterfaceKind = 1;
    state.settings.ModelFamily = 1;
    make();
    QMenu* bitmap = Child<QMenu>(*w, "mnuBitmap");
    // Finds a Bitmap menu action by its text, or records a failure and returns null.
    auto item = [&](const char* text) {
        for (QAction* a : bitmap->actions())
            if (a->text() == QLatin1String(text))
                return a;
        ADD_FAILURE() << "no Bitmap item " << text;
        return static_cast<QAction*>(nullptr);
    };
    auto* bar = Child<ImageBar>(*w, "picBitmap");
    auto* area = Child<ImageArea>(*w, "picImage");
    EXPECT_TRUE(item("&Get Image")->isEnabled());
    // The 1/4 item is size option 2, shared by the bar and the image area.
    item("1/&4 (Image Size)")->trigger();
    EXPECT_EQ(bar->sizeOption(), 2);
    EXPECT_EQ(area->CurrentSizeOption(), 2); // what the viewers label their pictures with
    EXPECT_TRUE(item("1/&4 (Image Size)")->isChecked());
    // Image3 is viewer index 2, so viewers are counted from zero.
    item("&Image3")->trigger();
    EXPECT_EQ(bar->viewer(), 2);
    EXPECT_EQ(area->SelectedViewer(), 2);
    // Multi: dropped pictures no longer load, the Count boxes show, the condition is offered.
    EXPECT_TRUE(area->DropLoadAllowed());
    item("&Multi")->trigger();
    EXPECT_TRUE(bar->multi());
    EXPECT_TRUE(item("&Multi")->isChecked());
    EXPECT_FALSE(area->DropLoadAllowed());
    EXPECT_FALSE(Child<QWidget>(*w, "picImageCount")->isHidden());
    item("&USER")->trigger();
    // The USER item sets condition 3.
    EXPECT_EQ(bar->condition(), 3);
    // Without a save folder Multi cannot capture; Single can.
    EXPECT_FALSE(Child<QPushButton>(*bar, "cmdBitmapReceive")->isEnabled());
    item("&Single")->trigger();
    EXPECT_TRUE(Child<QPushButton>(*bar, "cmdBitmapReceive")->isEnabled());
    EXPECT_TRUE(area->DropLoadAllowed());
}

TEST_F(WindowFixture, F9CapturesWhenNoTransferRunsAndCancelsWhenOneDoes)
{
    make();
    ASSERT_EQ(state.LinkState, "OK");
    rs->takeWritten();
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_TRUE(w->capture().running());
    EXPECT_EQ(Child<ImageArea>(*w, "picImage")->SelectedViewer(), 1); // Shift: Image2
    // Shift+F9 starts a capture into Image2 and first writes GOUTMODE=0, MODE=1 and BAUD=115200,
    // marking ImageTransferBusy[0].
    EXPECT_TRUE(rs->written().startsWith("\rGOUTMODE=0\r\rMODE=1\r\rBAUD=115200\r"));
    EXPECT_TRUE(state.ImageTransferBusy[0]);
    // The second F9 cancels the capture, which writes BAUD=9600 and MODE=0 and sets the port back
    // to 9600,N,8,1.
    QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->capture().running(); }, 3000));
    EXPECT_FALSE(state.ImageTransferBusy[0]);
    EXPECT_TRUE(rs->written().endsWith("\rBAUD=9600\r\rMODE=0\r"));
    EXPECT_EQ(rs->settings(), QStringLiteral("9600,N,8,1"));
}

TEST_F(WindowFixture, GrowingPanelTextsLeaveTheWindowWidthAlone)
{
    make();
    w->resize(1240, 800);
    QCoreApplication::processEvents();
    const int width = w->width();
    ASSERT_EQ(width, 1240);
    // The servers' captions, the save folder and the port panel's response time: each may run
    // far longer than the space the window gives it.
    const QString longText = QStringLiteral("Barcode Server 0.0.0.0:9004 ") + QString(200, u'x');
    state.settings.InterfaceKind = 5;
    w->Activate();
    w->linkView().setServerCaptions(longText, longText);
    static_cast<ImageFolderLabel*>(Child<QLabel>(*w, "lblDir"))->setFolder(QStringLiteral("/") + QString(200, u'f'));
    w->linkView().showPortInfo(w->link().portInfoFor(0));
    Child<PortInfoPanel>(*w, "picComInfo")->showResponseTime(1234567890123LL);
    w->statusBar()->showMessage(longText);
    for (int k = 0; k < 5; ++k)
        QCoreApplication::processEvents();
    // The long texts must neither widen the window nor push its minimum size hint past 1240.
    EXPECT_EQ(w->width(), width);
    EXPECT_LE(w->minimumSizeHint().width(), width);
    // Short texts still show whole.
    auto* folder = Child<QLabel>(*w, "lblDir");
    static_cast<ImageFolderLabel*>(folder)->setFolder(QStringLiteral("/data/run1"));
    w->linkView().setServerCaptions(QStringLiteral("Barcode"), QStringLiteral("Image"));
    for (int k = 0; k < 5; ++k)
        QCoreApplication::processEvents();
    for (const char* name : {"lblDir", "lblBarcodeServer", "lblImageServer"}) {
        auto* label = Child<QLabel>(*w, name);
        // Short texts must get at least the width their labels ask for.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
}

TEST_F(WindowFixture, CaptureComesBackOnEveryLinkKindAfterTheServers)
{
    // The servers' save folder is chosen with the label while they run; the Capture button,
    // hidden there, must come back usable on whatever link follows.
    struct Case {
        const char* name;
        bool folder;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"server to TCP client", true, {5, 3}},
        {"server to RS-232C without a folder", false, {5, 0}},
        {"TCP client, server, TCP client", true, {3, 5, 3}},
        {"RS-232C, server, RS-232C", true, {0, 5, 0}},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from RS-232C with a fresh window, and w.reset destroys it before the
        // next case builds another.
        state.settings.InterfaceKind = 0;
        make();
        ASSERT_EQ(state.LinkState, "OK");
        auto* bar = Child<ImageBar>(*w, "picBitmap");
        auto* button = Child<QPushButton>(*bar, "cmdBitmapReceive");
        auto* label = Child<QLabel>(*w, "lblDir");
        if (c.folder)
            static_cast<ImageFolderLabel*>(label)->setFolder(folder.path());
        for (int kind : c.kinds) {
            SCOPED_TRACE(kind);
            state.settings.InterfaceKind = kind;
            w->Activate();
            // On kinds other than 5 the Capture button is shown and enabled; on the server kind it
            // is hidden and disabled.
            if (kind != 5) {
                EXPECT_FALSE(button->isHidden());
                EXPECT_TRUE(button->isEnabled());
                continue;
            }
            EXPECT_TRUE(button->isHidden());
            EXPECT_FALSE(button->isEnabled());
            // The folder browser, left with Cancel.
            QTimer dismiss;
            // The label click blocks while the modal folder browser runs, so a 20 ms polling timer
            // rejects the browser once it appears and then stops itself.
            QObject::connect(&dismiss, &QTimer::timeout, [&dismiss] {
                if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    dismiss.stop();
                    dlg->reject();
                }
            });
            dismiss.start(20);
            QTest::mouseClick(label, Qt::LeftButton);
            // A timer that is still active means no browser was opened.
            EXPECT_FALSE(dismiss.isActive()) << "the folder browser did not open";
            // Cancelling the browser leaves the button disabled.
            EXPECT_FALSE(button->isEnabled());
        }
        // F9 captures on the serial link that is open underneath.
        if (c.kinds.back() == 0) {
            rs->takeWritten();
            // F9 starts a capture on the open serial link, and a second F9 cancels it.
            QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F9);
            EXPECT_TRUE(w->capture().running());
            QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F9);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->capture().running(); }, 3000));
        }
        w.reset();
    }
}
