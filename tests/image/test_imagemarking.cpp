/*
 * Tests ImageMarking, which lets the user mark areas and lines on ImageArea's viewers, turn a
 * selection into coordinate commands written to a text box, and zoom into it. The fixture places
 * an ImageArea in a 900 x 700 window and gives ImageMarking three callbacks that read the
 * fixture's box, write it and count focus requests. Mouse and Drag send synthetic events straight
 * to a viewer. load lays a 1280 x 1024 picture out on a 640 x 512 viewer, so every screen distance
 * covers twice as many picture pixels, and the expected rectangles below follow from that factor.
 */
#include "app/appstate.h"
#include "bmpmaker.h"
#include "children.h"
#include "image/bitmapfile.h"
#include "image/frmimage.h"
#include "image/imagearea.h"
#include "image/imagemarking.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
{
    // No button is held on release, only the left button on a move (every drag here uses it), and
    // the pressed button otherwise; the global position comes from the widget's own mapping.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove        ? Qt::MouseButtons(Qt::LeftButton)
                                                                     : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
{
    // A single move, so the selection ends exactly at the release point.
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
    Mouse(w, QEvent::MouseMove, to, Qt::NoButton, mods);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
}

class MarkingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPictureStores(state);
        BitmapPrompts prompts;
        prompts.chooseFile = [](const BitmapPrompts::FileRequest&) { return QString(); };
        prompts.message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        area = new ImageArea(state, window.get(), prompts);
        area->setGeometry(0, 0, 900, 700);
        // The three callbacks read the box, write it and count focus requests. The name given here
        // appears in the zoom window's title.
        marks = new ImageMarking(
            *area, {[this] { return box; }, [this](const QString& t) { box = t; }, [this] { ++focusCalls; }},
            QStringLiteral("Veltrim"), window.get());
        window->show();
    }

    // Loads a 1280 × 1024 picture into viewer k and lays it out at exactly half size, so a
    // screen pixel is two picture pixels.
    BitmapViewer* load(int k, int sizeOption = 0)
    {
        const QString path = dir.filePath(QStringLiteral("p%1.bmp").arg(k));
        WriteRaw(path, BmpMaker::Make(1280, 1024, 8));
        // The size option affects only the position label; commands stay in picture pixels.
        area->CurrentSizeOption = [sizeOption] { return sizeOption; };
        area->fncBitmapLoad2(k, path);
        BitmapViewer* v = area->viewer(k);
        // Fixing the geometry after the load replaces the stretch fit, so the scale is exactly 2.
        v->setGeometry(0, 0, 640, 512);
        area->SetSelectedViewer(k);
        return v;
    }

    AppState state;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    ImageArea* area = nullptr;
    ImageMarking* marks = nullptr;
    QString box;
    int focusCalls = 0;
};

} // namespace

TEST_F(MarkingTest, ControlsCarryTheirNames)
{
    for (const char* name : {"txtBitmap0", "txtBitmap3", "picPosition", "lblImgPosition"})
        EXPECT_NE(area->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"mnuArea", "mnuCoodinate", "mnuZoom"})
        EXPECT_NE(window->findChild<QMenu*>(QString::fromLatin1(name)), nullptr) << name;
    // Area-menu index 1 has no item, so loops over areaItems must skip null entries.
    EXPECT_EQ(marks->areaItems[1], nullptr);
    EXPECT_EQ(marks->areaItems[2]->text(), "&DECMODE");
    EXPECT_EQ(marks->coordinateItems[0]->text(), "&Paste");
    EXPECT_FALSE(marks->areaItems[5]->isVisible()) << "the OCR items are hidden";
    EXPECT_EQ(marks->zoomWindow()->windowTitle(), "Zoom - Veltrim");
}

TEST_F(MarkingTest, DragGivesTheExactCoordinateCommands)
{
    BitmapViewer* v = load(0);
    Drag(v, {10, 20}, {110, 70}, Qt::ControlModifier);
    // Screen (10,20) to (110,70) doubles to picture x 20, y 40, width 200 and height 100.
    EXPECT_EQ(marks->Selection, QRect(20, 40, 200, 100));
    EXPECT_TRUE(marks->mnuCoodinate->isVisible()) << "Ctrl on release offers the coordinate menu";
    EXPECT_FALSE(marks->picPosition->isVisible());
    EXPECT_FALSE(marks->rubberBandVisible());
    marks->mnuCoodinate->hide();

    const struct {
        int item;
        const char* command;
        const char* reset;
    } cases[] = {
        {viewer::DecmodeItem, "DECMODE=0,20,40,200,100", "DECMODE=0,0,0,1280,1024"},
        {viewer::CapmodeItem, "CAPMODE=20,40,200,100", "CAPMODE=0,0,1280,1024"},
        {viewer::Ocr1Item + 1, "OCR2=1500,20,40,200,100", "OCR2=0,0,0,1280,1024"},
    };
    for (const auto& c : cases) {
        // Triggering a coordinate item writes its command to the box, checks the matching item in
        // both menus and stores the selection in AreaRect.
        marks->coordinateItems[c.item]->trigger();
        EXPECT_EQ(box, c.command);
        EXPECT_TRUE(marks->areaItems[c.item]->isChecked());
        EXPECT_TRUE(marks->coordinateItems[c.item]->isChecked());
        EXPECT_EQ(marks->AreaRect[c.item], QRect(20, 40, 200, 100));
        // The area menu toggles between the area and the whole picture.
        marks->areaItems[c.item]->trigger();
        EXPECT_EQ(box, c.reset);
        EXPECT_FALSE(marks->areaItems[c.item]->isChecked());
        EXPECT_FALSE(marks->coordinateItems[c.item]->isChecked());
        marks->areaItems[c.item]->trigger();
        EXPECT_EQ(box, c.command);
        EXPECT_TRUE(marks->coordinateItems[c.item]->isChecked());
    }
    // Writing a command requests focus at least once.
    EXPECT_GT(focusCalls, 0);

    // Paste appends the bare coordinates to what the box holds.
    box = QStringLiteral("WOI=");
    // The NoteItem slot of the coordinate menu is Paste, which appends "20,40,200,100" to "WOI=".
    marks->coordinateItems[viewer::NoteItem]->trigger();
    EXPECT_EQ(box, "WOI=20,40,200,100");
}

TEST_F(MarkingTest, AnAreaItemWithoutCommandNeitherTogglesNorWrites)
{
    load(0);
    box = QStringLiteral("kept");
    // No selection has been made, so CAPMODE has no command: triggering it leaves it unchecked and
    // the box unchanged.
    marks->areaItems[viewer::CapmodeItem]->trigger();
    EXPECT_FALSE(marks->areaItems[viewer::CapmodeItem]->isChecked());
    EXPECT_EQ(box, "kept");
}

TEST_F(MarkingTest, PositionLabelScalesBySizeOptionButCommandsStayInPicturePixels)
{
    BitmapViewer* v = load(0, 2); // received at 1/4
    Mouse(v, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton);
    Mouse(v, QEvent::MouseMove, {110, 70}, Qt::NoButton);
    EXPECT_TRUE(marks->picPosition->isVisible());
    EXPECT_TRUE(marks->rubberBandVisible());
    // Option 2 multiplies by 4. The start (10,20) becomes picture (20,40) and then (80,160), the
    // end (110,70) becomes (220,140) and then (880,560), and the size 200 x 100 becomes 800 x 400.
    EXPECT_EQ(marks->lblImgPosition->text(), "XY( 80,160) (880,560 Pixels: 800,400)");
    EXPECT_EQ(marks->rubberBand(), QRect(QPoint(10, 20), QPoint(110, 70)));
    // Pressing Shift while the panel shows rewrites it from the centre.
    // As the platform delivers it: the state before the key, which Qt turns into "Shift held".
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(v, &shift);
    // Measured from the centre (640,512) with y counted upward, x = (20-640)*4 = -2480 and y =
    // (512-40)*4 = 1888. The second pair adds the 800 x 400 size to the first.
    EXPECT_EQ(marks->lblImgPosition->text(), "XY( -2480,1888) (-1680,2288 Pixels: 800,400)");
    Mouse(v, QEvent::MouseButtonRelease, {110, 70}, Qt::LeftButton, Qt::ControlModifier);
    marks->coordinateItems[viewer::DecmodeItem]->trigger();
    EXPECT_EQ(box, "DECMODE=0,20,40,200,100");
}

TEST_F(MarkingTest, ShiftFromTheCentreOfTheFullPicture)
{
    BitmapViewer* v = load(1);
    // Screen (320,256) is picture (640,512), the centre, so the Shift label starts at 0,0.
    Mouse(v, QEvent::MouseButtonPress, {320, 256}, Qt::LeftButton, Qt::ShiftModifier);
    Mouse(v, QEvent::MouseMove, {370, 306}, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_TRUE(marks->lblImgPosition->text().startsWith("XY( 0,0) ")) << marks->lblImgPosition->text().toStdString();
    Mouse(v, QEvent::MouseButtonRelease, {370, 306}, Qt::LeftButton);
}

TEST_F(MarkingTest, ZoomIsOfferedOnlyBeyondTenPixelsAndScalesAtPaintTime)
{
    BitmapViewer* v = load(0);
    // A 5-pixel screen drag covers 10 picture pixels, and zoom is offered only beyond that.
    Drag(v, {100, 100}, {105, 105}); // 10 × 10 picture pixels
    EXPECT_EQ(marks->Selection.size(), QSize(10, 10));
    EXPECT_FALSE(marks->mnuZoom->isVisible());

    Drag(v, {0, 0}, {640, 512}); // the whole picture
    EXPECT_EQ(marks->Selection, QRect(0, 0, 1280, 1024));
    ASSERT_TRUE(marks->mnuZoom->isVisible());
    marks->mnuZoom->hide();
    // Item 6 is 1600 percent, which gives factor 16.
    window->findChild<QAction*>(QStringLiteral("mnuZoom6"))->trigger(); // 1600 %

    frmImage* zoom = marks->zoomWindow();
    ASSERT_TRUE(zoom->isVisible());
    ZoomCanvas* canvas = zoom->canvas();
    EXPECT_EQ(canvas->factor(), 16);
    EXPECT_EQ(canvas->scaledSize(), QSize(1280 * 16, 1024 * 16));
    // The window never outgrows the screen; the enlargement scrolls inside it.
    const QRect screen = zoom->screen()->availableGeometry();
    EXPECT_LE(zoom->width(), screen.width());
    EXPECT_LE(zoom->height(), screen.height());
    // A repaint of what shows costs the visible part only (here: painting does not fail or
    // allocate the 1.3 GB enlargement; the grab is of the canvas' visible corner).
    const QImage corner = canvas->grab(QRect(0, 0, 64, 64)).toImage();
    EXPECT_EQ(corner.size(), QSize(64, 64));
    // Pixel (0,0) of the picture fills the first 16 × 16 block.
    EXPECT_EQ(corner.pixel(0, 0), corner.pixel(15, 15));
    EXPECT_EQ(QColor(corner.pixel(0, 0)), QColor(v->picture().pixel(0, 0)));
    EXPECT_EQ(QColor(corner.pixel(16, 0)), QColor(v->picture().pixel(1, 0)));

    // Zooming again while showing keeps the picture and changes the factor only.
    marks->ZoomMenu(1);
    EXPECT_EQ(canvas->factor(), 2);
    EXPECT_EQ(canvas->clip(), QRect(0, 0, 1280, 1024));
    // The window takes the scaled size, capped at the screen size minus 4, plus 4 on each
    // dimension.
    EXPECT_EQ(zoom->size(), QSize(1280 * 2, 1024 * 2).boundedTo(screen.size() - QSize(4, 4)) + QSize(4, 4));

    // A new marking press hides the zoom window.
    Mouse(v, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
    EXPECT_FALSE(zoom->isVisible());
    Mouse(v, QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton);
}

TEST_F(MarkingTest, AreaFramesAndNoteLinesFollowTheViewer)
{
    BitmapViewer* v = load(0);
    Drag(v, {10, 20}, {110, 70}, Qt::ControlModifier);
    marks->mnuCoodinate->hide();
    marks->CoordinateMenu(viewer::DecmodeItem);
    EXPECT_EQ(marks->marksViewer(), 0);
    // The stored picture rectangle (20,40,200,100) is halved onto the screen; moving the viewer by
    // (30,40) moves the frame with it.
    EXPECT_EQ(marks->areaOnScreen(viewer::DecmodeItem), QRect(10, 20, 100, 50));
    v->move(30, 40);
    EXPECT_EQ(marks->areaOnScreen(viewer::DecmodeItem), QRect(40, 60, 100, 50));

    // The frame is really painted in blue on the viewer area.
    QApplication::processEvents();
    const QImage shot = area->viewArea()->grab().toImage();
    // After the move the frame spans x 40 to 140 and y 60 to 110, so (90,60) lies on its top edge.
    EXPECT_EQ(QColor(shot.pixel(90, 60)), QColor(Qt::blue));

    // Lines end in both CRLF and LF, and one line is plain text; two marks come out, both
    // (10,20,300,400).
    marks->txtBitmap[0]->setPlainText(
        QStringLiteral("(010,020,300,400)\r\n(0010,0020,0300,0400)\nnote\n(0010,020,300,400)"));
    marks->ReadNoteLines(0);
    ASSERT_EQ(marks->lineMarks().size(), 2u);
    EXPECT_EQ(marks->lineMarks()[0], QLine(10, 20, 300, 400));
    EXPECT_EQ(marks->lineMarks()[1], marks->lineMarks()[0]);
    // Each end is halved and offset by the viewer's (30,40): 10/2+30 = 35, 20/2+40 = 50, 300/2+30
    // = 180 and 400/2+40 = 240.
    EXPECT_EQ(marks->lineOnScreen(marks->lineMarks()[0]), QLine(35, 50, 180, 240));
    EXPECT_FALSE(marks->txtBitmap[0]->isVisible());

    // Viewer 2 leaves the marks as they are; −1 hides them.
    marks->fncArea_Redraw(2);
    EXPECT_EQ(marks->marksViewer(), 0);
    marks->fncArea_Redraw(-1);
    EXPECT_EQ(marks->marksViewer(), -1);
}

TEST_F(MarkingTest, NoteBoxOpensAtTheRightClickAndReadsItsLinesWhenLeft)
{
    BitmapViewer* v = load(0);
    Mouse(v, QEvent::MouseButtonPress, {50, 60}, Qt::RightButton);
    Mouse(v, QEvent::MouseButtonRelease, {50, 60}, Qt::RightButton);
    EXPECT_TRUE(marks->mnuArea->isVisible());
    marks->mnuArea->hide();
    QPlainTextEdit* note = marks->txtBitmap[0];
    // The note box opens at the right-click point with a size of 6400/15 by 4800/15, and stays
    // hidden until the note item is chosen.
    EXPECT_EQ(note->geometry(), QRect(50, 60, 6400 / 15, 4800 / 15));
    EXPECT_FALSE(note->isVisible());
    marks->areaItems[viewer::NoteItem]->trigger();
    EXPECT_TRUE(note->isVisible());
    note->setPlainText(QStringLiteral("(000,000,1279,1023)\n(0000,0000,1279,1023)"));
    QFocusEvent out(QEvent::FocusOut);
    // Losing focus reads the box's lines into marks and hides the box.
    QApplication::sendEvent(note, &out);
    EXPECT_EQ(marks->lineMarks().size(), 1u);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(MarkingTest, DoubleClickTogglesPixelSizePanningAndResetLocations)
{
    BitmapViewer* v = load(0);
    Mouse(v, QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
    // A double-click turns Stretch off, and the viewer takes the picture's own 1280 x 1024 size.
    EXPECT_FALSE(v->Stretch);
    EXPECT_EQ(v->size(), QSize(1280, 1024));
    EXPECT_FALSE(marks->rubberBandVisible());

    Mouse(v, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    EXPECT_TRUE(marks->isPanning());
    Mouse(v, QEvent::MouseMove, {60, 70}, Qt::NoButton);
    Mouse(v, QEvent::MouseButtonRelease, {60, 70}, Qt::LeftButton);
    EXPECT_FALSE(marks->isPanning());
    // Dragging from (100,100) to (60,70) pans the viewer by (-40,-30) rather than marking.
    EXPECT_EQ(v->pos(), QPoint(-40, -30));
    EXPECT_FALSE(marks->rubberBandVisible()) << "a viewer at pixel size pans instead of marking";

    marks->ResetBitmapLocations();
    EXPECT_EQ(v->pos(), QPoint(0, 0));

    Mouse(v, QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
    EXPECT_TRUE(v->Stretch);
    // A second double-click restores the fit that viewer::FitSize computes for the view area.
    EXPECT_EQ(v->size(), viewer::FitSize({1280, 1024}, area->viewArea()->size()));
}

TEST_F(MarkingTest, ClearImageEmptiesViewersLabelsAndChecks)
{
    BitmapViewer* v = load(0);
    load(1);
    Drag(v, {10, 20}, {110, 70}, Qt::ControlModifier);
    marks->mnuCoodinate->hide();
    marks->CoordinateMenu(viewer::DecmodeItem);
    // ClearImage must empty all four viewers, their tags and labels, uncheck every menu item and
    // set marksViewer to -1.
    marks->ClearImage();
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(area->viewer(k)->hasPicture()) << k;
        EXPECT_FALSE(area->viewer(k)->isVisible()) << k;
        EXPECT_EQ(area->viewer(k)->property("tag").toInt(), 0) << k;
        EXPECT_TRUE(Child<QLabel>(*area, QStringLiteral("lblBitmap%1").arg(k))->text().isEmpty()) << k;
        EXPECT_TRUE(Child<QLabel>(*area, QStringLiteral("lblBitmap%1").arg(k))->property("tag").toString().isEmpty())
            << k;
    }
    for (QAction* a : marks->areaItems) {
        if (a) {
            EXPECT_FALSE(a->isChecked());
        }
    }
    for (QAction* a : marks->coordinateItems) {
        if (a) {
            EXPECT_FALSE(a->isChecked());
        }
    }
    EXPECT_EQ(marks->marksViewer(), -1);
}

TEST_F(MarkingTest, GesturesOnAViewerWithoutPictureDoNothing)
{
    BitmapViewer* v = area->viewer(0);
    // Viewer 0 has no picture, so even a Ctrl drag opens no menu, shows no panel and leaves the
    // selection empty.
    Drag(v, {10, 10}, {200, 200}, Qt::ControlModifier);
    EXPECT_FALSE(marks->mnuCoodinate->isVisible());
    EXPECT_FALSE(marks->picPosition->isVisible());
    EXPECT_EQ(marks->Selection, QRect());
}

TEST_F(MarkingTest, ZoomWindowHandsFunctionKeysOn)
{
    std::vector<int> keys;
    QObject::connect(marks, &ImageMarking::functionKey, [&](int key, Qt::KeyboardModifiers) { keys.push_back(key); });
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::ShiftModifier);
    QApplication::sendEvent(marks->zoomWindow(), &f12);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(marks->zoomWindow(), &a);
    // Only function keys are passed on as functionKey; the letter key is not.
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_F12});
}

TEST_F(MarkingTest, LosingTheWindowFocusEndsTheMarking)
{
    BitmapViewer* v = load(0);
    Mouse(v, QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton);
    Mouse(v, QEvent::MouseMove, {110, 70}, Qt::NoButton);
    ASSERT_TRUE(marks->rubberBandVisible());
    QEvent away(QEvent::WindowDeactivate);
    // Deactivating the top window ends a marking in progress, hiding the rubber band and the
    // position panel.
    QApplication::sendEvent(window.get(), &away);
    EXPECT_FALSE(marks->rubberBandVisible());
    EXPECT_FALSE(marks->picPosition->isVisible());
    // The release that follows offers nothing.
    Mouse(v, QEvent::MouseButtonRelease, {110, 70}, Qt::LeftButton);
    EXPECT_FALSE(marks->mnuZoom->isVisible());
}
