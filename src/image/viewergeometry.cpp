/*
 * Converts between a picture's pixel space and a viewer's screen space, and builds the reader's
 * area commands and position text from a selection. Every function is stateless; a picture or
 * viewer of zero or negative size is checked before any division.
 */
#include "image/viewergeometry.h"

#include <algorithm>
#include <cmath>

namespace viewer {

// Rounds to nearest in the default rounding mode, with halves to even: 2.5 gives 2.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// Example: 480x640 in a 300x300 area is taller than the area, so it becomes 225x300; 640x480
// becomes 300x225.
QSize FitSize(QSize picture, QSize area)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {area.width(), area.height()};
    // Compared as cross products: height/width of the picture against that of the area.
    if (qint64(picture.height()) * area.width() > qint64(area.height()) * picture.width())
        return {static_cast<int>(qint64(area.height()) * picture.width() / picture.height()), area.height()};
    return {area.width(), static_cast<int>(qint64(area.width()) * picture.height() / picture.width())};
}

// Example: viewer 320x240, picture 640x480, drag from (10,20) to (5,40) gives x 10, y 40, width
// 10, height 40 in picture pixels.
QRect SelectionFromDrag(QPoint start, QPoint end, QSize viewer, QSize picture)
{
    if (viewer.width() <= 0 || viewer.height() <= 0)
        return {};
    auto clamp = [&](QPoint p) {
        return QPoint(std::clamp(p.x(), 0, viewer.width()), std::clamp(p.y(), 0, viewer.height()));
    };
    const QPoint a = clamp(start);
    const QPoint b = clamp(end);
    const double sx = double(picture.width()) / viewer.width();
    const double sy = double(picture.height()) / viewer.height();
    return QRect(Round(std::min(a.x(), b.x()) * sx), Round(std::min(a.y(), b.y()) * sy),
                 Round(std::abs(b.x() - a.x()) * sx), Round(std::abs(b.y() - a.y()) * sy));
}

QString PositionText(const QRect& selection, int sizeOption, bool fromCentre, QSize picture)
{
    // Option 2 multiplies every number by 4; options outside 0–3 are clamped.
    const qint64 s = qint64(1) << std::clamp(sizeOption, 0, 3);
    qint64 x = selection.x();
    qint64 y = selection.y();
    // From the centre, y grows upward: in a 640x480 picture, y 100 becomes 140.
    if (fromCentre) {
        x = selection.x() - picture.width() / 2;
        y = picture.height() / 2 - selection.y();
    }
    const qint64 w = selection.width();
    const qint64 h = selection.height();
    auto n = [](qint64 v) { return QString::number(v); };
    // Example: selection (10,20,30,40), option 1, not from centre gives "XY( 20,40) (80,120
    // Pixels: 60,80)".
    return QStringLiteral("XY( ") + n(s * x) + ',' + n(s * y) + QStringLiteral(") (") + n(s * (x + w)) + ',' +
           n(s * (y + h)) + QStringLiteral(" Pixels: ") + n(s * w) + ',' + n(s * h) + ')';
}

namespace {

QString AreaPrefix(int item)
{
    switch (item) {
    case DecmodeItem: return QStringLiteral("DECMODE=0,");
    case CapmodeItem: return QStringLiteral("CAPMODE=");
    default:
        // Ocr1Item + 2 gives "OCR3=1500,"; an item with no prefix leaves the four numbers alone.
        if (item >= Ocr1Item && item <= Ocr4Item)
            return QStringLiteral("OCR%1=1500,").arg(item - Ocr1Item + 1);
        return QString();
    }
}

} // namespace

QString AreaCommand(int item, const QRect& s)
{
    return AreaPrefix(item) + QStringLiteral("%1,%2,%3,%4").arg(s.x()).arg(s.y()).arg(s.width()).arg(s.height());
}

QString ResetCommand(int item, QSize picture)
{
    QString prefix;
    if (item == DecmodeItem)
        prefix = QStringLiteral("DECMODE=0,");
    else if (item == CapmodeItem)
        prefix = QStringLiteral("CAPMODE=");
    else if (item >= Ocr1Item && item <= Ocr4Item)
        prefix = QStringLiteral("OCR%1=0,").arg(item - Ocr1Item + 1);
    else
        return QString();
    // The reset area always covers the whole picture, and OCR items take 0 where the area command
    // has 1500.
    return prefix + QStringLiteral("0,0,%1,%2").arg(picture.width()).arg(picture.height());
}

std::optional<QLine> ParseNoteLine(const QString& raw)
{
    const QString line = raw.trimmed();
    if (!line.startsWith('(') || !line.endsWith(')'))
        return std::nullopt;
    int digits = 0;
    // "(" plus four fields plus three separators plus ")": 1+12+3+1 = 17 with three digits, 21
    // with four.
    if (line.size() == 17)
        digits = 3;
    else if (line.size() == 21)
        digits = 4;
    else
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Field i starts after the bracket and i separators; the separator characters themselves
        // are not checked.
        const int n = line.mid(1 + i * (digits + 1), digits).toInt(&ok);
        // A field that is not a number or is negative reads as 0.
        v[i] = ok && n >= 0 ? n : 0;
    }
    return QLine(v[0], v[1], v[2], v[3]);
}

QRect AreaOnScreen(const QRect& viewer, QSize picture, const QRect& area)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    // The inverse scale of SelectionFromDrag, offset by the viewer's position on screen.
    const double sx = double(viewer.width()) / picture.width();
    const double sy = double(viewer.height()) / picture.height();
    return QRect(viewer.x() + Round(sx * area.x()), viewer.y() + Round(sy * area.y()), Round(sx * area.width()),
                 Round(sy * area.height()));
}

QPoint PointOnScreen(const QRect& viewer, QSize picture, QPoint p)
{
    // An empty picture maps every point to the viewer's top-left corner.
    if (picture.width() <= 0 || picture.height() <= 0)
        return viewer.topLeft();
    return QPoint(viewer.x() + Round(double(viewer.width()) * p.x() / picture.width()),
                  viewer.y() + Round(double(viewer.height()) * p.y() / picture.height()));
}

} // namespace viewer
