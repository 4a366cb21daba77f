/*
 * Computes where a table grid should sit and how large it should be, working on plain numbers in
 * twips. FitGrid reads a QTableWidget's headers and row and column sizes, converts them from
 * pixels, and passes them to fit. fit fills the container, asks clientSizeAt whether that size
 * needs scroll bars, and shrinks each direction without a bar down to its visible content. The
 * result is converted back to pixels and applied.
 */
#include "mainwindow/fitgrid.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

namespace fitgrid {

namespace {

int sum(const std::vector<int>& v)
{
    int s = 0;
    for (int x : v)
        s += x;
    return s;
}

// Sum of v[first..last], ignoring indexes outside the table.
int sumRange(const std::vector<int>& v, int first, int last)
{
    int s = 0;
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(v.size()); ++i)
        s += v[i];
    return s;
}

// Rows (or columns) shown past the fixed ones at `extent`: the first index where the running
// sum reaches the extent, less the fixed ones and the partly shown one; all of them when the
// sum never gets there.
int visibleCount(const std::vector<int>& sizes, int fixed, int extent)
{
    // For example, with sizes {300, 250, 250, 250}, fixed 1 and extent 700, the running sum first
    // reaches 700 at index 2 (800). That gives 2 - 1 - 1 = 0.
    int s = 0;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        s += sizes[i];
        if (s >= extent)
            return i - fixed - 1;
    }
    return static_cast<int>(sizes.size());
}

int contentExtent(const std::vector<int>& sizes, int fixed, int first, int extent, int edge)
{
    const int count = static_cast<int>(sizes.size());
    const int visible = visibleCount(sizes, fixed, extent);
    // The last shown index is capped at the final row or column, so a table scrolled near its end
    // sums only entries that exist.
    const int last = first + visible < count ? first + visible : count - 1;
    return 45 + sumRange(sizes, 0, fixed - 1) + sumRange(sizes, first, last) + 2 * edge;
}

} // namespace

ClientSize clientSizeAt(const Grid& grid, int width, int height, const SystemMetrics& m)
{
    const int innerW = width - 2 * m.edgeWidth;
    const int innerH = height - 2 * m.edgeHeight;
    const int rows = sum(grid.rowHeights);
    const int cols = sum(grid.colWidths);
    bool vBar = rows > innerH;
    bool hBar = cols > innerW;
    // The bars are settled in two passes because a vertical bar narrows the width, which can force
    // a horizontal bar, and vice versa. For example, columns 4000 wide fit an inner width of 4100
    // alone, but a 255-twip vertical bar leaves 3845 and forces a horizontal bar.
    if (vBar && !hBar)
        hBar = cols > innerW - m.vScrollWidth;
    if (hBar && !vBar)
        vBar = rows > innerH - m.hScrollHeight;
    return {innerW - (vBar ? m.vScrollWidth : 0), innerH - (hBar ? m.hScrollHeight : 0)};
}

Placement fit(const Grid& grid, const Container& container, const SystemMetrics& m)
{
    return fit(grid, container, m, &clientSizeAt);
}

Placement fit(const Grid& grid, const Container& c, const SystemMetrics& m,
              ClientSize (*client)(const Grid&, int, int, const SystemMetrics&))
{
    Placement p;
    if (c.hasInnerCoordinates) {
        p.left = c.scaleLeft;
        p.top = c.scaleTop;
        p.width = c.scaleWidth;
        p.height = c.scaleHeight;
    } else {
        p.left = grid.left;
        p.top = grid.top;
        if (c.height <= 2 * grid.top || c.width <= 2 * grid.left) {
            p.width = 0;
            p.height = 0;
            return p; // no room inside the margins: stays hidden until a later fit
        }
        p.height = c.height - 2 * grid.top;
        p.width = c.width - 2 * grid.left;
    }

    const int contentH = contentExtent(grid.rowHeights, grid.fixedRows, grid.topRow, p.height, m.edgeHeight);
    const int contentW = contentExtent(grid.colWidths, grid.fixedCols, grid.leftCol, p.width, m.edgeWidth);
    const ClientSize cl = client(grid, p.width, p.height, m);
    // The filled size minus the client width is two edges plus any bar. A difference above three
    // edges therefore means clientSizeAt reserved room for a bar in that direction.
    const bool vBar = p.width > cl.width + 3 * m.edgeWidth;
    const bool hBar = p.height > cl.height + 3 * m.edgeHeight;

    // With bars in both directions the filled size stays. With one bar, the other direction
    // shrinks to its content plus room for that bar.
    if (!vBar && !hBar) {
        p.height = contentH;
        p.width = contentW;
    } else if (hBar && !vBar) {
        p.height = contentH + m.hScrollHeight;
    } else if (vBar && !hBar) {
        p.width = contentW + m.vScrollWidth;
    }
    p.visible = true;
    return p;
}

} // namespace fitgrid

void FitGrid(QTableWidget* grid, QWidget* container)
{
    if (!grid || !container)
        return;
    constexpr int tw = fitgrid::kTwipsPerPixel;
    // Hiding the grid first means it stays hidden when fit finds no room, because the early return
    // below skips setVisible(true).
    grid->setVisible(false);

    fitgrid::Grid g;
    g.left = grid->x() * tw;
    g.top = grid->y() * tw;
    // The headers play the fixed row and column.
    const QHeaderView* hh = grid->horizontalHeader();
    const QHeaderView* vh = grid->verticalHeader();
    if (hh && !hh->isHidden()) {
        g.rowHeights.push_back(hh->height() * tw);
        g.fixedRows = 1;
    }
    for (int r = 0; r < grid->rowCount(); ++r)
        g.rowHeights.push_back(grid->isRowHidden(r) ? 0 : grid->rowHeight(r) * tw);
    if (vh && !vh->isHidden()) {
        g.colWidths.push_back(vh->width() * tw);
        g.fixedCols = 1;
    }
    for (int col = 0; col < grid->columnCount(); ++col)
        g.colWidths.push_back(grid->isColumnHidden(col) ? 0 : grid->columnWidth(col) * tw);
    // rowAt(0) is -1 for an empty table, so it is clamped to 0. The header count is added because
    // topRow indexes the combined list with the fixed entries first.
    g.topRow = g.fixedRows + std::max(0, grid->rowAt(0));
    g.leftCol = g.fixedCols + std::max(0, grid->columnAt(0));

    fitgrid::Container c;
    if (!qobject_cast<QGroupBox*>(container)) {
        const QRect inner = container->contentsRect();
        c.hasInnerCoordinates = true;
        c.scaleLeft = inner.x() * tw;
        c.scaleTop = inner.y() * tw;
        c.scaleWidth = inner.width() * tw;
        c.scaleHeight = inner.height() * tw;
    }
    c.width = container->width() * tw;
    c.height = container->height() * tw;

    fitgrid::SystemMetrics m;
    const int frame = grid->frameWidth();
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    m.edgeWidth = frame * tw;
    m.edgeHeight = frame * tw;
    m.vScrollWidth = bar * tw;
    m.hScrollHeight = bar * tw;

    const fitgrid::Placement p = fitgrid::fit(g, c, m);
    if (!p.visible)
        return;
    grid->setGeometry(p.left / tw, p.top / tw, p.width / tw, p.height / tw);
    grid->setVisible(true);
}
