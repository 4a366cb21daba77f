#include "app/appstate.h"
#include "mainwindow/droprouter.h"
#include "mainwindow/functionkeys.h"
#include "mainwindow/hexboxes.h"
#include "transfer/transferservice.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(FunctionKeyTable, EachKeyAndModifierPairHasOneAction)
{
    using K = FunctionKeyAction;
    const auto S = Qt::ShiftModifier, C = Qt::ControlModifier, N = Qt::NoModifier;
    struct Case { int key; Qt::KeyboardModifiers mods; K::Kind kind; const char* text; int arg; };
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
        {Qt::Key_At, S | C, K::Command, "38400bps", 0},      // Shift+2 as the platform reports it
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
        EXPECT_EQ(a.kind == K::SpeedStep ? a.step : a.viewer, c.arg) << c.key;
    }
    // Keypad and other modifiers do not change the meaning.
    EXPECT_EQ(FunctionKeyFor(Qt::Key_F5, Qt::KeypadModifier).text, "g");
}

TEST(FunctionKeyTable, SpeedStepsStopAtTheEndsAndStartFromUnknownSpeeds)
{
    const int cases[][3] = {
        {9600, +1, 19200}, {57600, +1, 115200}, {115200, +1, 115200}, {4800, +1, 9600},
        {19200, -1, 9600}, {9600, -1, 9600}, {4800, -1, 4800}, {115200, -1, 57600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextSerialSpeed(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(HexBoxes, TypedCharactersAreFilteredAndEditingKeysPass)
{
    QLineEdit* box = MakeHexBox(nullptr, "txtHead0");
    std::unique_ptr<QLineEdit> owner(box);
    QTest::keyClicks(box, "a-Z9");
    EXPECT_EQ(box->text(), "A9");
    QTest::keyClick(box, Qt::Key_7);                     // full: a third digit is refused
    EXPECT_EQ(box->text(), "A9");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);   // select all...
    QTest::keyClick(box, Qt::Key_Delete);                 // ...and delete
    EXPECT_EQ(box->text(), "");
    QTest::keyClicks(box, "1f");
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "F");
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C);                      // replaces the selection
    EXPECT_EQ(box->text(), "C");
}

TEST(DropRouting, ExtensionsGoToTheirFeatureAndUnclaimedFilesAreRefused)
{
    DropRouter router;
    QStringList got;
    EXPECT_FALSE(router.route("/x/a.txt"));
    router.registerExtensions({"TXT", "s"}, [&](const QString& p) { got << "text " + p; });
    EXPECT_TRUE(router.route("/x/a.Txt"));
    EXPECT_TRUE(router.route("/x/b.S"));
    EXPECT_FALSE(router.route("/x/c.bin"));
    router.registerOtherFiles([&](const QString& p) { got << "other " + p; });
    EXPECT_TRUE(router.route("/x/c.bin"));
    EXPECT_TRUE(router.route("/x/noext"));
    EXPECT_EQ(got, QStringList({"text /x/a.Txt", "text /x/b.S", "other /x/c.bin", "other /x/noext"}));
}

TEST(TransferServiceScope, EveryWayOutUnlocksOnce)
{
    TransferControl control;
    TransferService service(control);
    QSignalSpy locks(&service, &TransferService::lockChanged);
    {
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
    }   // the destructor after finish() does nothing more
    ASSERT_EQ(locks.size(), 2);
    EXPECT_TRUE(locks[0][0].toBool());
    EXPECT_FALSE(locks[1][0].toBool());

    // A new transfer starts with Cancel cleared; a scope moved away ends with its last owner.
    std::optional<TransferService::Scope> kept;
    {
        auto scope = service.begin("Capture");
        EXPECT_FALSE(scope->cancelled());
        kept.emplace(std::move(*scope));
    }
    EXPECT_TRUE(service.running());
    kept.reset();
    EXPECT_FALSE(service.running());
    EXPECT_EQ(locks.size(), 4);
    EXPECT_EQ(control.OperationDepth, 0);
}
