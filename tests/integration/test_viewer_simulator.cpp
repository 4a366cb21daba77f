/*
 * Drives the main window against the reader simulator over a loopback TCP link. It writes a
 * 640x480 8-bit grey BMP into a temporary folder and loads it into viewer 1 of the picture area.
 * Synthetic Ctrl-drag mouse events then mark a rectangle on the viewer. The test checks that a
 * context-menu action turns the rectangle into a CAPMODE command in the transmit box, and that
 * Return delivers it to the simulator. A second action then sends the whole picture size.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "image/imagearea.h"
#include "mainwindow/frmterm.h"
#include "readersimulator.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray GreyPicture(int w, int h)
{
    // Pixel data begins after a 14-byte file header, a 40-byte info header and 256 palette entries
    // of 4 bytes each, so at byte 1078.
    const int offset = 14 + 40 + 1024;
    // BMP rows are padded to a multiple of 4 bytes, and at 8 bits per pixel a row is w bytes. So
    // w=641 gives a stride of 644, while 640 stays 640.
    const int stride = (w + 3) & ~3;
    // Zero-filled, so every pixel is palette index 0 and every header field not written below
    // stays 0.
    QByteArray b(offset + stride * h, '\0');
    auto put32 = [&](int at, uint32_t v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    // Total file size. For 640x480 it is 1078 + 640*480 = 308278.
    put32(2, uint32_t(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    // One colour plane and 8 bits per pixel, so each pixel is a palette index.
    qToLittleEndian(uint16_t(1), b.data() + 26);
    qToLittleEndian(uint16_t(8), b.data() + 28);
    // Entry i repeats i in its blue, green and red bytes, which gives a 256-step grey ramp.
    for (int i = 0; i < 256; ++i)
        put32(54 + 4 * i, uint32_t(i) * 0x010101);
    return b;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods)
{
    // Left is held during a press and a move but not after a release, and a move carries no
    // changing button, as Qt reports a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace

// A rectangle marked on a loaded picture becomes a capture-area command that the reader
// receives framed over a loopback TCP link.
TEST(ViewerAgainstSimulator, MarkedCaptureAreaReachesTheReader)
{
    // Port 0 lets the system choose a free port, which is read back with tcpPort().
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    AppState state;
    state.settings.JapaneseSystem = 0;
    state.settings.TcpRemoteAddress = "127.0.0.1";
    state.settings.UdpRemoteAddress = "127.0.0.1";
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemotePort = sim.tcpPort();
    frmTerm w(state);
    w.show();
    // The window's client must be connected before anything is sent.
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grey.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GreyPicture(640, 480));
    f.close();
    auto* area = Child<ImageArea>(w, "picImage");
    area->fncBitmapLoad2(1, path);
    BitmapViewer* v = area->viewer(1);
    v->setGeometry(0, 0, 320, 240); // half size

    // The 320x240 viewer shows the 640x480 picture at half size, so press (100,50) and release
    // (20,10) fall on picture points (200,100) and (40,20). The expected command gives top-left
    // 40,20 and size 160x80 even though the drag ran up and left.
    Mouse(v, QEvent::MouseButtonPress, {100, 50}, Qt::ControlModifier);
    Mouse(v, QEvent::MouseMove, {20, 10}, Qt::ControlModifier); // dragged up and left
    Mouse(v, QEvent::MouseButtonRelease, {20, 10}, Qt::ControlModifier);
    Child<QMenu>(w, "mnuCoodinate")->hide();
    Child<QAction>(w, "mnuCoodinate3")->trigger();
    auto* box = Child<QLineEdit>(w, "txtTxData");
    EXPECT_EQ(box->text(), "CAPMODE=40,20,160,80");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(EventPump::waitUntil([&] { return !sim.commandTexts().isEmpty(); }, 3000));
    EXPECT_EQ(sim.commandTexts().last(), QByteArray("CAPMODE=40,20,160,80"));

    // The whole-area action refills the box with the full picture, 0,0,640,480, and Return sends
    // it as a second command.
    Child<QAction>(w, "mnuArea3")->trigger();
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().size() >= 2; }, 3000));
    EXPECT_EQ(sim.commandTexts().last(), QByteArray("CAPMODE=0,0,640,480"));
}
