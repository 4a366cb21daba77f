#pragma once

#include <vector>

class QTableWidget;
class QWidget;

// Sizing of a grid to the control that holds it: fill the space, then shrink in each
// direction in which the grid does not scroll, so a small table shows without empty area and
// a large one gets scroll bars that fit. All arithmetic is in twips (15 twips = 1 pixel).
namespace fitgrid {

inline constexpr int kTwipsPerPixel = 15;

struct Grid {
    // Top/left are the grid's current position; for a container without an inner coordinate
    // system they are the margins kept on every side.
    int left = 0;
    int top = 0;
    std::vector<int> rowHeights; // all rows, the fixed ones first
    std::vector<int> colWidths;  // all columns, the fixed ones first
    int fixedRows = 0;
    int fixedCols = 0;
    int topRow = 0;  // first scrollable row shown
    int leftCol = 0; // first scrollable column shown
};

struct Container {
    bool hasInnerCoordinates = false; // a window or picture box, as opposed to a frame
    int scaleLeft = 0;
    int scaleTop = 0;
    int scaleWidth = 0;
    int scaleHeight = 0;
    int width = 0; // outer size, used when there are no inner coordinates
    int height = 0;
};

struct SystemMetrics {
    int edgeWidth = 2 * kTwipsPerPixel;
    int edgeHeight = 2 * kTwipsPerPixel;
    int vScrollWidth = 17 * kTwipsPerPixel;
    int hScrollHeight = 17 * kTwipsPerPixel;
};

struct Placement {
    bool visible = false;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ClientSize {
    int width = 0;
    int height = 0;
};

// The grid's client area at `width` x `height`: inside the 3-D edges, less a scroll bar in
// each direction where the content does not fit (a bar in one direction can make the other
// one necessary).
ClientSize clientSizeAt(const Grid& grid, int width, int height, const SystemMetrics& m);

// Where the grid ends up. `client` gives the client area for a filled size; by default
// clientSizeAt.
Placement fit(const Grid& grid, const Container& container, const SystemMetrics& m);
Placement fit(const Grid& grid, const Container& container, const SystemMetrics& m,
              ClientSize (*client)(const Grid&, int, int, const SystemMetrics&));

} // namespace fitgrid

// Fits `grid` into `container`. A QGroupBox counts as a frame (the grid's own position gives
// the margins); any other widget offers its contents rectangle as inner coordinates.
void FitGrid(QTableWidget* grid, QWidget* container);
