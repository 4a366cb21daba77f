/*
 * Tests how the main window frmTerm wires its image viewers to menus, commands and the reader
 * link. The fixture builds the window on fake serial and USB ports (rs collects the bytes written)
 * and shows it. loadPicture writes a generated 8-bit grey BMP into a temporary folder, loads it
 * into viewer 0 and shrinks that viewer to half size. The tests then send synthetic mouse and key
 * events and check the menus, the transmit box and the bytes that reach the reader.
 */
#include "link/receivepath.h"
#include "app/appstate.h"
#include "children.h"
#include "fakelink.h"
#include "image/frmhistgram.h"
#include "image/imagearea.h"
#include "image/imagemarking.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/transmitrow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A 1280 × 1024 grey picture as the reader sends it.
QByteArray SensorPicture()
{
    const int w = 1280;
    const int h = 1024;
    // The pixels start after the 14-byte file header, the 40-byte info header and a palette of 256
    // four-byte entries.
    const int offset = 14 + 40 + 1024;
    QByteArray b(offset + w * h, '\0');
    auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // One plane at 8 bits per pixel, so each pixel is a palette index.
    qToLittleEndian(uint16_t(1), b.data() + 26);
    qToLittleEndian(uint16_t(8), b.data() + 28);
    for (int i = 0; i < 256; ++i)
        put32(54 + 4 * i, uint32_t(i) * 0x010101);
    for (int i = 0; i < w * h; ++i)
        b[offset + i] = char((i % w) / 5);
    return b;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods)
{
    // A release reports no held buttons and a move reports no changed button, so only a press or a
    // release names the left button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

struct ViewerWiring : ::testing::Test, FakePorts {
    AppState state;
    std::unique_ptr<frmTerm> w;
    QTemporaryDir dir;

    void SetUp() override
    {
        // Set to 0 before the window is built, so the window is created with that setting.
        state.settings.JapaneseSystem = 0;
        w = std::make_unique<frmTerm>(state, newRs232c(), newUsb());
        w->show();
    }

    ImageArea* area() { return Child<ImageArea>(*w, "picImage"); }

    BitmapViewer* loadPicture()
    {
        const QString path = dir.filePath(QStringLiteral("sensor.bmp"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(SensorPicture());
        f.close();
        area()->fncBitmapLoad2(0, path);
        BitmapViewer* v = area()->viewer(0);
        v->setGeometry(0, 0, 640, 512); // half size: one screen pixel is two picture pixels
        return v;
    }
};

// Finds the Tools menu item whose data holds the given command tag, or null if there is none.
QAction* ToolsItem(const frmTerm& w, const QString& tag)
{
    for (QAction* a : Child<QMenu>(w, "mnuTools")->actions())
        if (a->data().toString() == tag)
            return a;
    return nullptr;
}

} // namespace

TEST_F(ViewerWiring, HistgramCommandShowsAndHidesTheWindow)
{
    ASSERT_TRUE(w->dispatcher().isRegistered(QStringLiteral("$$Histgram$$")));
    QAction* item = ToolsItem(*w, QStringLiteral("$$Histgram$$"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    auto* hist = w->findChild<frmHistgram*>(QStringLiteral("frmHistgram"));
    ASSERT_NE(hist, nullptr);
    EXPECT_FALSE(hist->isVisible()) << "loaded hidden";
    // Clears what the window wrote while loading, so the final check sees only what this test
    // sends.
    rs->takeWritten();
    item->trigger();
    EXPECT_TRUE(hist->isVisible());
    // Running the same command a second time hides the window again, so the command toggles it.
    w->ClickCommandMenu(QStringLiteral("$$Histgram$$"));
    EXPECT_FALSE(hist->isVisible());
    EXPECT_TRUE(rs->takeWritten().isEmpty()) << "an internal key never reaches the reader";
}

TEST_F(ViewerWiring, MarkedAreaReachesTheReaderFramed)
{
    BitmapViewer* v = loadPicture();
    // Ctrl-drag in the half-size viewer from (10,20) to (110,70) covers picture pixels (20,40) to
    // (220,140), so 200 wide and 100 high, as in the expected command.
    Mouse(v, QEvent::MouseButtonPress, {10, 20}, Qt::ControlModifier);
    Mouse(v, QEvent::MouseMove, {110, 70}, Qt::ControlModifier);
    Mouse(v, QEvent::MouseButtonRelease, {110, 70}, Qt::ControlModifier);
    auto* coordinates = w->findChild<QMenu*>(QStringLiteral("mnuCoodinate"));
    ASSERT_NE(coordinates, nullptr);
    EXPECT_TRUE(coordinates->isVisible());
    coordinates->hide();
    Child<QAction>(*w, "mnuCoodinate2")->trigger();
    EXPECT_EQ(Child<QLineEdit>(*w, "txtTxData")->text(), "DECMODE=0,20,40,200,100");
    rs->takeWritten();
    w->transmitRow().SubmitTransmitBox();
    // Submitting sends a CR, the text, then a CR to the fake serial port.
    EXPECT_EQ(rs->takeWritten(), QByteArray("\rDECMODE=0,20,40,200,100\r"));

    // The area menu gives the reset command for the same item.
    Child<QAction>(*w, "mnuArea2")->trigger();
    w->transmitRow().SubmitTransmitBox();
    EXPECT_EQ(rs->takeWritten(), QByteArray("\rDECMODE=0,0,0,1280,1024\r"));
}

TEST_F(ViewerWiring, BitmapAndWindowItemsAreLive)
{
    BitmapViewer* v = loadPicture();
    auto* clear = Child<QAction>(*w, "mnuClearImage");
    auto* reset = Child<QAction>(*w, "mnuResetBitmap");
    ASSERT_TRUE(clear && reset);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_TRUE(reset->isEnabled());
    v->move(-100, -50);
    reset->trigger();
    EXPECT_EQ(v->pos(), QPoint(0, 0));
    clear->trigger();
    EXPECT_FALSE(v->hasPicture());
    EXPECT_TRUE(Child<QLabel>(*area(), "lblBitmap0")->text().isEmpty());
    // The note boxes write in the receive views' font.
    EXPECT_EQ(Child<QPlainTextEdit>(*w, "txtBitmap0")->font(), Child<QWidget>(*w, "txtRxData")->font());
    // The marking menus are in the bar, hidden, as pop-ups of the viewers.
    for (const char* name : {"mnuArea", "mnuCoodinate"}) {
        auto* m = w->findChild<QMenu*>(QString::fromLatin1(name));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_FALSE(m->menuAction()->isVisible()) << name;
    }
}

TEST_F(ViewerWiring, RightClickBesideTheViewersOpensTheViewMenu)
{
    loadPicture();
    QWidget* view = area()->viewArea();
    // Two pixels in from the view's bottom-right corner, right of the 640-pixel-wide viewer.
    const QPoint empty(view->width() - 2, view->height() - 2); // right of the half-size picture
    auto rightClick = [&] {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(empty), QPointF(view->mapToGlobal(empty)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    auto* viewMenu = Child<QMenu>(*w, "mnuView");
    struct : StreamTaker {
        void streamReadable(int) override {}
    } picture;
    // Claiming stream 1 with a receiver that ignores data stands in for a running picture transfer
    // until release.
    ReceiveClaim claim = w->receivePath().claims().claim(1, picture);
    rightClick();
    EXPECT_FALSE(viewMenu->isVisible()) << "not while a picture transfer runs";
    claim.release();
    rightClick();
    EXPECT_TRUE(viewMenu->isVisible());
    viewMenu->hide();
}

TEST_F(ViewerWiring, FunctionKeysWaitWhileARectangleIsMarked)
{
    BitmapViewer* v = loadPicture();
    rs->takeWritten();
    // A press without a release leaves a rectangle being marked.
    Mouse(v, QEvent::MouseButtonPress, {10, 20}, Qt::NoModifier);
    QKeyEvent ctrlF1(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    QApplication::sendEvent(w.get(), &ctrlF1);
    EXPECT_TRUE(rs->takeWritten().isEmpty());
    Mouse(v, QEvent::MouseButtonRelease, {10, 20}, Qt::NoModifier);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    QApplication::sendEvent(w.get(), &again);
    // Only one PRNTTRC arrives, so the Ctrl+F1 sent while marking was dropped, not sent later.
    EXPECT_EQ(rs->takeWritten(), QByteArray("\rPRNTTRC\r"));
}
