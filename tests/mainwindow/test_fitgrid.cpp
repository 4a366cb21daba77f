/*
 * Tests how fitgrid sizes a grid to its container, first through the pure fit arithmetic on Grid,
 * Container and SystemMetrics values, then through FitGrid on a real QTableWidget inside a
 * QGroupBox. The helpers build a table with one fixed row and column, scrolled to the first data
 * cells, a frame with an outer size, and a picture box with inner scale coordinates. The expected
 * sizes show the rule: 45, plus the shown rows or columns, plus two borders of 30, plus a 255
 * scroll bar on the axis that overflows; an axis that fits shrinks to its content, and an axis
 * that overflows fills the container.
 */
#include "mainwindow/fitgrid.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace fitgrid;

namespace {

// In the expected sizes, the first two values appear as the borders (2 × 30) and the last two as
// the scroll-bar thickness (255).
const SystemMetrics kMetrics{30, 30, 255, 255};

Grid table(int rows, int rowHeight, int cols, int colWidth)
{
    Grid g;
    g.rowHeights.assign(rows, rowHeight);
    g.colWidths.assign(cols, colWidth);
    g.fixedRows = 1;
    g.fixedCols = 1;
    g.topRow = 1;
    g.leftCol = 1;
    return g;
}

Container frame(int width, int height)
{
    Container c;
    c.width = width;
    c.height = height;
    return c;
}

Container pictureBox(int left, int top, int width, int height)
{
    Container c;
    c.hasInnerCoordinates = true;
    c.scaleLeft = left;
    c.scaleTop = top;
    c.scaleWidth = width;
    c.scaleHeight = height;
    return c;
}

} // namespace

TEST(FitGridArithmetic, SmallTableShrinksToItsContent)
{
    Grid g = table(4, 240, 3, 1000);
    g.left = 120;
    g.top = 240;
    const Placement p = fit(g, frame(9000, 6000), kMetrics);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.left, 120);
    EXPECT_EQ(p.top, 240);
    // 4 rows of 240 give a height of 45 + 960 + 60 = 1065, and 3 columns of 1000 give a width of
    // 3105; both fit, so the grid shrinks and keeps its own left and top.
    EXPECT_EQ(p.height, 45 + 4 * 240 + 2 * 30);
    EXPECT_EQ(p.width, 45 + 3 * 1000 + 2 * 30);
}

TEST(FitGridArithmetic, ManyRowsFewColumnsKeepsHeightAndAddsVerticalBar)
{
    Grid g = table(100, 240, 3, 1000);
    const Placement p = fit(g, pictureBox(0, 0, 9000, 3000), kMetrics);
    EXPECT_TRUE(p.visible);
    // 100 rows of 240 overflow 3000, so the height fills the container, and the width gains the
    // vertical bar: 3105 + 255 = 3360.
    EXPECT_EQ(p.height, 3000);
    EXPECT_EQ(p.width, 45 + 3 * 1000 + 2 * 30 + 255);
}

TEST(FitGridArithmetic, FewRowsManyColumnsKeepsWidthAndAddsHorizontalBar)
{
    Grid g = table(3, 240, 40, 1000);
    // In a picture box, the scale's left and top give the grid's position.
    const Placement p = fit(g, pictureBox(15, 30, 9000, 6000), kMetrics);
    EXPECT_EQ(p.left, 15);
    EXPECT_EQ(p.top, 30);
    EXPECT_EQ(p.width, 9000);
    EXPECT_EQ(p.height, 45 + 3 * 240 + 2 * 30 + 255);
}

TEST(FitGridArithmetic, LargeBothWaysFillsTheSpace)
{
    const Placement p = fit(table(100, 240, 40, 1000), pictureBox(0, 0, 9000, 3000), kMetrics);
    EXPECT_EQ(p.width, 9000);
    EXPECT_EQ(p.height, 3000);
}

TEST(FitGridArithmetic, FrameTooSmallForTheMarginsLeavesGridHidden)
{
    struct Case {
        int frameW, frameH, left, top;
        bool visible;
    };
    // The grid shows only when the frame's height exceeds twice Top and its width exceeds twice
    // Left: heights 200 and 199 hide it, and 201 shows it.
    const Case cases[] = {
        {5000, 200, 100, 100, false}, // height exactly 2 × Top
        {5000, 199, 100, 100, false},
        {200, 5000, 100, 100, false}, // width exactly 2 × Left
        {5000, 201, 100, 100, true},
    };
    for (const Case& c : cases) {
        Grid g = table(2, 240, 2, 1000);
        g.left = c.left;
        g.top = c.top;
        EXPECT_EQ(fit(g, frame(c.frameW, c.frameH), kMetrics).visible, c.visible) << c.frameW << "x" << c.frameH;
    }
}

TEST(FitGridArithmetic, ScrolledTableCountsFromTopRow)
{
    // Rows of different heights, scrolled so the first shown row is 5; all columns fit.
    Grid g = table(3, 300, 2, 500);
    for (int i = 0; i < 20; ++i)
        g.rowHeights.push_back(100 + i);
    g.topRow = 5;
    const Placement p = fit(g, pictureBox(0, 0, 6000, 1000), kMetrics);
    EXPECT_EQ(p.height, 1000);
    EXPECT_EQ(p.width, 45 + 2 * 500 + 2 * 30 + 255);
}

TEST(FitGridArithmetic, ZeroWidthColumnsCountForNothing)
{
    Grid g = table(2, 240, 7, 1000);
    g.colWidths[4] = g.colWidths[5] = g.colWidths[6] = 0;
    const Placement p = fit(g, pictureBox(0, 0, 9000, 3000), kMetrics);
    // Columns 4 to 6 are zero wide, so only four columns count: 45 + 4000 + 60 = 4105.
    EXPECT_EQ(p.width, 45 + 4 * 1000 + 2 * 30);
}

TEST(FitGridWidget, TableInAFrameEndsAtItsContentSize)
{
    QGroupBox box;
    box.resize(600, 400);
    QTableWidget grid(3, 2, &box);
    grid.move(8, 16);
    box.show();
    FitGrid(&grid, &box);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_EQ(grid.pos(), QPoint(8, 16));
    const int frame = grid.frameWidth();
    int rows = grid.horizontalHeader()->height();
    for (int r = 0; r < 3; ++r)
        rows += grid.rowHeight(r);
    // The expected height turns pixels into units at 15 per pixel, adds the 45-unit term, and
    // divides back by 15, truncating.
    EXPECT_EQ(grid.height(), (45 + rows * 15 + 2 * frame * 15) / 15);
}

TEST(FitGridWidget, TinyFrameHidesTheGrid)
{
    QGroupBox box;
    // The box is 12 pixels high, less than twice the grid's 8-pixel top offset, so the grid is
    // hidden.
    box.resize(600, 12);
    QTableWidget grid(3, 2, &box);
    grid.move(8, 8);
    box.show();
    FitGrid(&grid, &box);
    EXPECT_FALSE(grid.isVisible());
}
