/*
 * Tests main-window parts one at a time, each built with a null parent or small state objects.
 * Most are checked through their signals, with lambdas or QSignalSpy collecting the emissions, and
 * through child widgets that Child finds by object name. The pure helpers, the function-key table,
 * the serial speed steps and the drop router are checked by table or by direct calls. RoutedWindow
 * puts a transmit row, a read-only view and a button under one KeyRouter installed as an
 * application-wide filter, the way the main window routes keys.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "mainwindow/controlcharpanel.h"
#include "app/droprouter.h"
#include "mainwindow/functionkeys.h"
#include "mainwindow/hexboxes.h"
#include "mainwindow/keyrouter.h"
#include "mainwindow/linepanel.h"
#include "mainwindow/linkpictures.h"
#include "mainwindow/linkicon.h"
#include "mainwindow/provisioningpanel.h"
#include "mainwindow/readerlist.h"
#include "mainwindow/transmitrow.h"
#include "transfer/transferservice.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(FunctionKeyTable, EachKeyAndModifierPairHasOneAction)
{
    using K = FunctionKeyAction;
    // Short names keep the rows of the table below to one line each.
    const auto S = Qt::ShiftModifier, C = Qt::ControlModifier, N = Qt::NoModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        K::Kind kind;
        const char* text;
        // arg is checked against step for SpeedStep actions and against viewer for all others.
        int arg;
    };
    const Case cases[] = {
        {Qt::Key_F1, N, K::Command, "$$Version$$", 0},
        {Qt::Key_F1, S, K::Command, "$$ComSettings$$", 0},
        {Qt::Key_F1, C, K::Command, "PRNTTRC", 0},
        {Qt::Key_F1, S | C, K::None, "", 0},
        {Qt::Key_F2, C, K::Command, "PRNTTRCOLD", 0},
        {Qt::Key_F2, N, K::None, "", 0},
        {Qt::Key_F3, S, K::Command, "cheese", 0},
        {Qt::Key_F3, C, K::TransmitText, "FWRITE=Image1.BMP", 0},
        {Qt::Key_F4, C, K::TransmitText, "BMP=Image1.BMP", 0},
        {Qt::Key_F4, N, K::None, "", 0},
        {Qt::Key_F5, N, K::Command, "g", 0},
        {Qt::Key_F5, S, K::Command, "nocam", 0},
        {Qt::Key_F5, Qt::AltModifier, K::None, "", 0},
        {Qt::Key_F8, N, K::Command, "$$ExecMacro$$", 0},
        {Qt::Key_F8, S, K::Command, "$$Send File$$", 0},
        {Qt::Key_F8, C, K::Command, "EXIT", 0},
        {Qt::Key_F9, N, K::CancelSend, "", 0},
        {Qt::Key_F9, S, K::CancelSend, "", 0},
        {Qt::Key_F9, C, K::Command, "UPDATE", 0},
        {Qt::Key_F11, N, K::SaveImage, "", 0},
        {Qt::Key_F11, S, K::SaveImage, "", 1},
        {Qt::Key_F11, C, K::Command, "SUMCHK=FF,FF,FF,FF", 0},
        {Qt::Key_F12, N, K::Command, "$$LogSave$$", 0},
        {Qt::Key_F12, S, K::Command, "$$LogClear$$", 0},
        {Qt::Key_F12, C, K::Command, "FWRITE=decApp2", 0},
        {Qt::Key_0, S | C, K::Command, "9600bps", 0},
        {Qt::Key_At, S | C, K::Command, "38400bps", 0}, // Shift+2 as the platform reports it
        {Qt::Key_Dollar, S | C, K::Command, "115200bps", 0},
        {Qt::Key_4, C, K::None, "", 0},
        {Qt::Key_Backslash, S | C, K::SpeedStep, "", +1},
        {Qt::Key_QuoteDbl, S | C, K::SpeedStep, "", -1},
        {Qt::Key_A, N, K::None, "", 0},
    };
    for (const auto& c : cases) {
        const K a = FunctionKeyFor(c.key, c.mods);
        EXPECT_EQ(a.kind, c.kind) << c.key << " " << c.mods.toInt();
        EXPECT_EQ(a.text, QString::fromLatin1(c.text)) << c.key;
        // Shift+F11 gives viewer 1 and the plain key viewer 0, so arg here picks which picture
        // SaveImage stores.
        EXPECT_EQ(a.kind == K::SpeedStep ? a.step : a.viewer, c.arg) << c.key;
    }
    // Keypad and other modifiers do not change the meaning.
    EXPECT_EQ(FunctionKeyFor(Qt::Key_F5, Qt::KeypadModifier).text, "g");
}

TEST(FunctionKeyTable, SpeedStepsStopAtTheEndsAndStartFromUnknownSpeeds)
{
    // Each row is start speed, step, expected result; 4800 is not on the ladder, so +1 jumps to
    // 9600 and -1 leaves it at 4800.
    const int cases[][3] = {
        {9600, +1, 19200}, {57600, +1, 115200}, {115200, +1, 115200}, {4800, +1, 9600},
        {19200, -1, 9600}, {9600, -1, 9600},    {4800, -1, 4800},     {115200, -1, 57600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextSerialSpeed(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(HexBoxes, TypedCharactersAreFilteredAndEditingKeysPass)
{
    QLineEdit* box = MakeHexBox(nullptr, "txtHead0");
    std::unique_ptr<QLineEdit> owner(box);
    // 'a' is taken as 'A', while '-' and 'Z' are refused because they are not hex digits.
    QTest::keyClicks(box, "a-Z9");
    EXPECT_EQ(box->text(), "A9");
    QTest::keyClick(box, Qt::Key_7); // full: a third digit is refused
    EXPECT_EQ(box->text(), "A9");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // select all...
    QTest::keyClick(box, Qt::Key_Delete);                 // ...and delete
    EXPECT_EQ(box->text(), "");
    QTest::keyClicks(box, "1f");
    QTest::keyClick(box, Qt::Key_Home);
    // Home then Delete removes the leading '1', so only the 'F' remains.
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "F");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // A hex key typed over a full selection replaces it even though the box already holds two
    // digits.
    QTest::keyClick(box, Qt::Key_C); // replaces the selection
    EXPECT_EQ(box->text(), "C");
}

TEST(DropRouting, ExtensionsGoToTheirFeatureAndUnclaimedFilesAreRefused)
{
    DropRouter router;
    QStringList got;
    EXPECT_FALSE(router.route("/x/a.txt"));
    // Extensions are given without a dot and match in any case, so "TXT" catches a.Txt and "s"
    // catches b.S.
    router.registerExtensions({"TXT", "s"}, [&](const QString& p) { got << "text " + p; });
    EXPECT_TRUE(router.route("/x/a.Txt"));
    EXPECT_TRUE(router.route("/x/b.S"));
    EXPECT_FALSE(router.route("/x/c.bin"));
    router.registerOtherFiles([&](const QString& p) { got << "other " + p; });
    EXPECT_TRUE(router.route("/x/c.bin"));
    // The catch-all handler also takes a file with no extension.
    EXPECT_TRUE(router.route("/x/noext"));
    EXPECT_EQ(got, QStringList({"text /x/a.Txt", "text /x/b.S", "other /x/c.bin", "other /x/noext"}));
}

TEST(TransferServiceScope, EveryWayOutUnlocksOnce)
{
    TransferControl control;
    TransferService service(control);
    QSignalSpy locks(&service, &TransferService::lockChanged);
    {
        // The second argument is passed here but left out in the call on the next line.
        auto scope = service.begin("Send", 100);
        ASSERT_TRUE(scope);
        EXPECT_TRUE(service.running());
        EXPECT_TRUE(control.operationRunning());
        // Only one transfer at a time.
        EXPECT_FALSE(service.begin("Other"));
        service.cancel();
        EXPECT_TRUE(scope->cancelled());
        scope->finish();
        EXPECT_FALSE(service.running());
        EXPECT_FALSE(control.operationRunning());
    } // the destructor after finish() does nothing more
    // One lock on begin and one unlock on finish; cancel emits no lock change.
    ASSERT_EQ(locks.size(), 2);
    EXPECT_TRUE(locks[0][0].toBool());
    EXPECT_FALSE(locks[1][0].toBool());

    // A new transfer starts with Cancel cleared; a scope moved away ends with its last owner.
    std::optional<TransferService::Scope> kept;
    {
        auto scope = service.begin("Capture");
        EXPECT_FALSE(scope->cancelled());
        // Moving the scope into kept means the moved-from scope's destructor at the closing brace
        // does not end the transfer.
        kept.emplace(std::move(*scope));
    }
    EXPECT_TRUE(service.running());
    kept.reset();
    EXPECT_FALSE(service.running());
    // The second transfer adds one lock and one unlock, and the operation depth returns to 0.
    EXPECT_EQ(locks.size(), 4);
    EXPECT_EQ(control.OperationDepth, 0);
}

// ---------------------------------------------------------------- components on their own

TEST(TransmitRowPart, SendsTextOrHexAndKeepsTheFramingOfTheLink)
{
    LinkFlags link;
    TransmitRow row(link, nullptr);
    QStringList commands;
    QByteArray bytes;
    QObject::connect(&row, &TransmitRow::commandEntered, [&](const QString& t) { commands << t; });
    QObject::connect(&row, &TransmitRow::byteEntered, [&](char b) { bytes += b; });
    auto* box = Child<QLineEdit>(row, "txtTxData");

    QTest::keyClicks(box, "?ver");
    QTest::keyClick(box, Qt::Key_Return);
    row.setText("?ver");
    // Both Return and SubmitTransmitBox emit commandEntered, and a repeated text adds no second
    // combo entry.
    row.SubmitTransmitBox(); // the same text twice is one history entry
    EXPECT_EQ(commands, QStringList({"?ver", "?ver"}));
    EXPECT_EQ(Child<QComboBox>(row, "cboTxData")->count(), 1);
    EXPECT_TRUE(row.text().isEmpty());

    Child<QToolButton>(row, "cmdTxASCII")->click();
    ASSERT_TRUE(row.hexMode());
    QTest::keyClicks(box, "02 4g1");
    // In hex mode the space and the 'g' are filtered out, and "0241" is sent as the bytes 0x02 and
    // 0x41 ('A').
    EXPECT_EQ(row.text(), "0241");
    row.SubmitTransmitBox();
    EXPECT_EQ(bytes, QByteArray("\x02"
                                "A"));

    // The Setup menu's presets and the boxes write the link's framing bytes.
    row.terminatorPresetMenu()->actions().at(3)->trigger(); // CR LF
    EXPECT_EQ(link.TerminatorText, QByteArray("\r\n"));
    row.headerPresetMenu()->actions().at(0)->trigger(); // none
    EXPECT_EQ(link.HeaderText, QByteArray());
    auto* head = Child<QLineEdit>(row, "txtHead1");
    head->setText("2");
    // Leaving the box pads "2" to "02" and writes that byte into the link's header.
    row.FramingBoxLeft(head, true);
    EXPECT_EQ(head->text(), "02");
    EXPECT_EQ(link.HeaderText, QByteArray("\x02"));

    // The servers disable the row; hidden while their list shows.
    row.setServerMode(true, false);
    EXPECT_FALSE(row.boxEnabled());
    EXPECT_TRUE(box->isHidden());
}

TEST(ControlCharPanelPart, SendsTheChosenControlCharacterAndTheFixedOnes)
{
    ControlCharPanel panel(nullptr);
    QByteArray sent;
    QObject::connect(&panel, &ControlCharPanel::byteToSend, [&](char b) { sent += b; });
    Child<QPushButton>(panel, "cmdChar")->click(); // 03 to start with
    Child<QComboBox>(panel, "cboChar")->setCurrentIndex(0x1B);
    // Setting the index alone does not emit activated, so it is emitted here to pick ESC (0x1B) as
    // the combo does.
    emit Child<QComboBox>(panel, "cboChar")->activated(0x1B);
    Child<QPushButton>(panel, "cmdChar")->click();
    auto* code = Child<QLineEdit>(panel, "txtChar");
    code->setText("7");
    QFocusEvent out(QEvent::FocusOut);
    // Leaving the code box pads "7" to "07", and the next cmdChar click sends 0x07, so the typed
    // code replaces the combo's choice.
    QCoreApplication::sendEvent(code, &out);
    EXPECT_EQ(code->text(), "07");
    for (const char* name : {"cmdChar", "cmdNAK", "cmdACK", "cmdCAN"})
        Child<QPushButton>(panel, name)->click();
    // NAK, ACK and CAN send 0x15, 0x06 and 0x18 whatever is chosen.
    EXPECT_EQ(sent, QByteArray("\x03\x1b\x07\x15\x06\x18"));

    bool ack = false;
    QObject::connect(&panel, &ControlCharPanel::ackToggled, [&](bool on) { ack = on; });
    panel.setAckChecked(true);
    EXPECT_TRUE(ack);
    panel.setPacing(false, true);
    EXPECT_FALSE(panel.delayChecked());
    EXPECT_TRUE(panel.packedChecked());
}

TEST(ProvisioningPanelPart, EnterPicksTheReaderOtherKeysAreNamedFunctionKeysGoOn)
{
    ProvisioningPanel panel(nullptr);
    // The reply is 16 spaces, the port 27110, 37 spaces and then "00-00-0B", ending in CR.
    panel.applyReply(
        3, "127.0.0.11",
        QStringLiteral("%1%2%3%4\r")
            .arg(QString(16, u' '), QStringLiteral("27110"), QString(37, u' '), QStringLiteral("00-00-0B")));
    auto* list = Child<ReaderList>(panel, "lvwZQIM7720NET");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    QStringList messages;
    QList<int> functionKeys;
    QObject::connect(&panel, &ProvisioningPanel::keyMessage, [&](const QString& m) { messages << m; });
    QObject::connect(&panel, &ProvisioningPanel::functionKey,
                     [&](int key, Qt::KeyboardModifiers) { functionKeys << key; });

    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Child<QLineEdit>(panel, "txtComm4")->text(), "127.0.0.11");
    EXPECT_EQ(Child<QLineEdit>(panel, "txtComm5")->text(), "27110");
    // Enter copies the selected reader's address and port into the connection boxes and sets the
    // product label.
    EXPECT_EQ(Child<QLabel>(panel, "lblProduct1")->text(), QString::fromUtf8("出荷時アドレスと通信します"));
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    // A KeyEvent with text stands in for typing Shift+A, which becomes a keyMessage naming key
    // code 65 and the Shift state.
    QCoreApplication::sendEvent(list, &shiftA);
    QTest::keyClick(list, Qt::Key_F5);
    EXPECT_EQ(messages, QStringList({"KeyCode:65\rShift:1"}));
    // F5 goes out only through functionKey and adds nothing to the key messages.
    EXPECT_EQ(functionKeys, QList<int>({Qt::Key_F5}));
}

TEST(LinkIconPart, ASingleClickIsReportedAfterTheDoubleClickTimeAndADoubleClickOnce)
{
    TransferControl transfers;
    QWidget plate;
    LinkIcon icon(transfers, nullptr);
    icon.addClickSource(&plate);
    int pressed = 0, clicked = 0, doubled = 0;
    QObject::connect(&icon, &LinkIcon::pressed, [&] { ++pressed; });
    QObject::connect(&icon, &LinkIcon::clicked, [&] { ++clicked; });
    QObject::connect(&icon, &LinkIcon::doubleClicked, [&] { ++doubled; });

    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(clicked, 0); // not yet: it may still become a double click
    // The single click arrives once the double-click time has passed; the wait allows up to 2000
    // ms.
    EXPECT_TRUE(EventPump::waitUntil([&] { return clicked == 1; }, 2000));

    // Press, release, press, double click, release: one double click, no single click.
    QTest::mouseClick(&icon, Qt::LeftButton);
    QTest::mouseClick(&icon, Qt::LeftButton);
    QTest::mouseDClick(&icon, Qt::LeftButton);
    EventPump::sleepMs(LinkIcon::kDoubleClickMs + 100);
    EXPECT_EQ(doubled, 1);
    EXPECT_EQ(clicked, 1);

    // The name plate clicks like the icon unless it is disabled; a picture transfer blocks both.
    QTest::mouseClick(&plate, Qt::RightButton);
    // A right click on the name plate is reported as a double click.
    EXPECT_EQ(doubled, 2);
    plate.setEnabled(false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The disabled plate ignores the press, and with ImageTransferBusy[0] set the icon's click is
    // ignored too, so every count stays the same.
    QCoreApplication::sendEvent(&plate, &press);
    transfers.ImageTransferBusy[0] = true;
    QTest::mouseClick(&icon, Qt::LeftButton);
    EventPump::sleepMs(LinkIcon::kDoubleClickMs + 100);
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(doubled, 2);
}

namespace {

// A window with a transmit row, a read-only view and a plain control, keys routed as the main
// window routes them.
struct RoutedWindow : KeyRouterHost {
    QWidget window;
    LinkFlags link;
    MacroState macro;
    TransmitRow* row = new TransmitRow(link, &window);
    QPlainTextEdit* view = new QPlainTextEdit(&window);
    QPushButton* button = new QPushButton(&window);
    KeyRouter router{window, *this, *row, macro, nullptr};
    QStringList functionKeys;

    RoutedWindow()
    {
        view->setReadOnly(true);
        router.setViews(view, nullptr);
        // The filter is installed on the whole application, so it sees keys sent to any widget,
        // here the button.
        qApp->installEventFilter(&router);
    }
    // Removing the filter on destruction stops it from seeing events after the window is gone.
    ~RoutedWindow() override { qApp->removeEventFilter(&router); }

    bool runFunctionKey(int key, Qt::KeyboardModifiers) override
    {
        // Keys outside F1–F12 return false so the router handles them itself; F-keys are recorded
        // by number, F5 as "5".
        if (key < Qt::Key_F1 || key > Qt::Key_F12)
            return false;
        functionKeys << QString::number(key - Qt::Key_F1 + 1);
        return true;
    }
    void updateHelpStrip(Qt::KeyboardModifiers) override {}
};

} // namespace

TEST(KeyRouting, TypingGoesToTheTransmitBoxFunctionKeysFirstAndAMacroTakesItsKeys)
{
    RoutedWindow w;
    QStringList sent;
    QObject::connect(w.row, &TransmitRow::commandEntered, [&](const QString& t) { sent << t; });
    // Keys typed on the button are redirected into the transmit box, and F5 is handled first
    // through runFunctionKey.
    QTest::keyClicks(w.button, "ab");
    QTest::keyClick(w.button, Qt::Key_F5);
    EXPECT_EQ(w.row->text(), "ab");
    EXPECT_EQ(w.functionKeys, QStringList{"5"});
    QTest::keyClick(w.button, Qt::Key_Return);
    EXPECT_EQ(sent, QStringList{"ab"});

    // The view: paste goes to the transmit box, cut copies (the view stays), Backspace moves on.
    w.view->setPlainText("reply");
    w.view->selectAll();
    QApplication::clipboard()->setText("");
    // Ctrl+X on the read-only view copies the selection but leaves the text in place.
    QTest::keyClick(w.view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "reply");
    EXPECT_EQ(w.view->toPlainText(), "reply");
    QTest::keyClick(w.view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.row->text(), "reply");

    // A running macro takes typed keys while the box is empty, and Esc and Enter always.
    w.row->clearText();
    // Setting MacroRunning stands in for a running macro, so typed keys go to MacroKeys.
    w.macro.MacroRunning = true;
    QTest::keyClicks(w.button, "y");
    QTest::keyClick(w.button, Qt::Key_Escape);
    QTest::keyClick(w.button, Qt::Key_Return);
    // Esc and Enter arrive as characters 27 and 13 after "y", and the transmit box stays empty.
    EXPECT_EQ(w.macro.MacroKeys, QString("y") + QChar(27) + QChar(13));
    EXPECT_TRUE(w.row->text().isEmpty());
}

TEST(LinePanelPart, ShowsTheLinesAndOnlyTheOutputsAreClickable)
{
    LinePanel panel(nullptr);
    QList<int> clicked;
    QObject::connect(&panel, &LinePanel::outputClicked, [&](int lamp) { clicked << lamp; });
    for (const char* name : {"lampDSR", "lampDTR", "lampCTS", "lampRTS"})
        QTest::mouseClick(Child<QLabel>(panel, name), Qt::LeftButton);
    QTest::mouseClick(Child<QLabel>(panel, "lampRTS"), Qt::RightButton);
    // Only DTR and RTS report left clicks; DSR and CTS do nothing, and a right click on RTS is
    // ignored.
    EXPECT_EQ(clicked, QList<int>({LinePanel::DTR, LinePanel::RTS}));

    panel.showLines(true, false, true, false);
    // The lit lamp picture is used to check which lamps showLines and showInputs turned on.
    const auto lit = LinkPictures::lamp(true).toImage();
    EXPECT_EQ(Child<QLabel>(panel, "lampDSR")->pixmap().toImage(), lit);
    EXPECT_NE(Child<QLabel>(panel, "lampDTR")->pixmap().toImage(), lit);
    panel.showInputs(false, false);
    EXPECT_NE(Child<QLabel>(panel, "lampCTS")->pixmap().toImage(), lit);
}
