/*
 * Table-driven checks of the pure geometry helpers in viewer. They fit a picture into an area
 * keeping its aspect ratio, turn a screen drag into picture pixels, and format position text from
 * a size option and an optional centre origin. They also build area and reset command strings per
 * menu item, parse note lines, and map picture areas and points back onto the screen.
 */
#include "image/viewergeometry.h"

#include <gtest/gtest.h>

using namespace viewer;

TEST(ViewerGeometry, FitKeepsTheAspectRatioInsideTheArea)
{
    // The smaller of the two scale ratios wins. For 1280x1024 into 640x640 the width ratio 0.5
    // beats 0.625, giving 640x512. Into 800x400 the height ratio 0.39 gives 500x400.
    const struct {
        QSize picture, area, fitted;
    } cases[] = {
        {{1280, 1024}, {640, 640}, {640, 512}}, // relatively wider: fitted to the width
        {{1280, 1024}, {800, 400}, {500, 400}}, // relatively taller: fitted to the height
        {{640, 480}, {320, 240}, {320, 240}},
        {{0, 0}, {300, 200}, {300, 200}}, // no picture size: the whole area
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitSize(c.picture, c.area), c.fitted) << c.picture.width() << "x" << c.picture.height();
}

TEST(ViewerGeometry, DragBecomesPicturePixels)
{
    // The viewer is half the picture, so each screen pixel is two picture pixels. The drag
    // (10,20)-(110,70) spans 100x50 and becomes (20,40,200,100). In the third case the end point
    // is held to 640x512, so 40x12 on screen becomes 80x24 at (1200,1000). In the fourth case both
    // corners end at 0,0, an empty selection.
    const QSize viewer(640, 512);
    const QSize picture(1280, 1024);
    const struct {
        QPoint a, b;
        QRect selection;
    } cases[] = {
        {{10, 20}, {110, 70}, {20, 40, 200, 100}},
        {{110, 70}, {10, 20}, {20, 40, 200, 100}},      // dragged up and left
        {{600, 500}, {900, 900}, {1200, 1000, 80, 24}}, // held inside the viewer
        {{-5, -5}, {0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectionFromDrag(c.a, c.b, viewer, picture), c.selection);
    // Scaling rounds, halves to even: 3 screen pixels of a 2.5 scale are 7.5 → 8, 1 is 2.5 → 2.
    EXPECT_EQ(SelectionFromDrag({1, 1}, {4, 4}, {100, 100}, {250, 250}), QRect(2, 2, 8, 8));
}

TEST(ViewerGeometry, PositionTextScalesByTheSizeOptionAndMeasuresFromTheCentre)
{
    const QRect sel(20, 40, 200, 100);
    const QSize pic(1280, 1024);
    // Option 0 leaves values as they are. Option 2 multiplies by 4 (20 becomes 80) and option 3 by
    // 8 (20 becomes 160).
    EXPECT_EQ(PositionText(sel, 0, false, pic), "XY( 20,40) (220,140 Pixels: 200,100)");
    EXPECT_EQ(PositionText(sel, 2, false, pic), "XY( 80,160) (880,560 Pixels: 800,400)");
    EXPECT_EQ(PositionText(sel, 3, false, pic), "XY( 160,320) (1760,1120 Pixels: 1600,800)");
    EXPECT_EQ(PositionText(QRect(640, 512, 100, 50), 0, true, pic), "XY( 0,0) (100,50 Pixels: 100,50)");
    // Measured from the centre (640,512) with option 1 (x2): x (600-640)*2 = -80 and y
    // -(600-512)*2 = -176, so y grows upward. The end adds the doubled size 20.
    EXPECT_EQ(PositionText(QRect(600, 600, 10, 10), 1, true, pic), "XY( -80,-176) (-60,-156 Pixels: 20,20)");
}

TEST(ViewerGeometry, AreaAndResetCommands)
{
    const QRect sel(20, 40, 200, 100);
    const QSize pic(1280, 1024);
    const struct {
        int item;
        const char* area;
        const char* reset;
    } cases[] = {
        {NoteItem, "20,40,200,100", ""},
        {DecmodeItem, "DECMODE=0,20,40,200,100", "DECMODE=0,0,0,1280,1024"},
        {CapmodeItem, "CAPMODE=20,40,200,100", "CAPMODE=0,0,1280,1024"},
        {Ocr1Item, "OCR1=1500,20,40,200,100", "OCR1=0,0,0,1280,1024"},
        {Ocr1Item + 2, "OCR3=1500,20,40,200,100", "OCR3=0,0,0,1280,1024"},
        {Ocr4Item, "OCR4=1500,20,40,200,100", "OCR4=0,0,0,1280,1024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AreaCommand(c.item, sel), QString::fromLatin1(c.area)) << c.item;
        EXPECT_EQ(ResetCommand(c.item, pic), QString::fromLatin1(c.reset)) << c.item;
    }
}

TEST(ViewerGeometry, NoteLinesOfSeventeenOrTwentyOneCharacters)
{
    const struct {
        const char* text;
        std::optional<QLine> line;
    } cases[] = {
        {"(010,020,300,400)", QLine(10, 20, 300, 400)},
        {"(0010,0020,0300,0400)", QLine(10, 20, 300, 400)},
        {"  (0010,0020,0300,0400)  ", QLine(10, 20, 300, 400)}, // trimmed first
        {"(1279,1023,0000,0000)", QLine(1279, 1023, 0, 0)},
        {"(abc,020,300,400)", QLine(0, 20, 300, 400)}, // not a number: 0
        {"(-10,020,300,400)", QLine(0, 20, 300, 400)},
        {"(10,020,300,4000)", QLine(0, 0, 0, 0)}, // 17 characters, fields misplaced
        {"(0010,020,300,400)", std::nullopt},     // 18 characters
        {"(10,20,30,40)", std::nullopt},
        {"010,020,300,400,5", std::nullopt}, // no brackets
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = ParseNoteLine(QString::fromLatin1(c.text));
        EXPECT_EQ(got.has_value(), c.line.has_value()) << c.text;
        if (got && c.line) {
            EXPECT_EQ(*got, *c.line) << c.text;
        }
    }
}

TEST(ViewerGeometry, AreasAndPointsOnTheScreen)
{
    const QRect viewer(30, 10, 640, 512);
    const QSize pic(1280, 1024);
    // This is the inverse of the drag mapping: picture (20,40,200,100) halved is (10,20,100,50),
    // then shifted by the viewer origin (30,10). With an empty picture size the result is an empty
    // rectangle.
    EXPECT_EQ(AreaOnScreen(viewer, pic, QRect(20, 40, 200, 100)), QRect(40, 30, 100, 50));
    EXPECT_EQ(AreaOnScreen(viewer, pic, QRect(0, 0, 1280, 1024)), viewer);
    EXPECT_EQ(PointOnScreen(viewer, pic, QPoint(1280, 1024)), QPoint(670, 522));
    EXPECT_EQ(AreaOnScreen(viewer, QSize(), QRect(1, 1, 1, 1)), QRect());
}
