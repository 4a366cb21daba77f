/*
 * Draws a bar chart of a vector of values, one bar per row, on a white plot with five value
 * gridlines. Value labels run down the left side and row numbers along the bottom. The setters
 * replace the values or the scale and schedule a repaint. paintEvent works out the whole layout
 * from the current font and size each time, so no geometry is stored. The static LabelRows chooses
 * which rows get a number.
 */
#include "image/histogramchart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

HistogramChart::HistogramChart(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole widget white first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts with one row of 0.
    clearRows(1);
}

void HistogramChart::clearRows(int rows)
{
    // A negative count gives an empty chart.
    m_values.assign(std::max(rows, 0), 0.0);
    update();
}

void HistogramChart::setValues(std::vector<double> values)
{
    m_values = std::move(values);
    update();
}

void HistogramChart::setFullScale(double top)
{
    // Zero or a negative value falls back to 100, which also keeps the divisor in paintEvent above
    // 0.
    m_fullScale = top > 0 ? top : 100;
    update();
}

std::vector<int> HistogramChart::LabelRows(int rows, int axisWidth)
{
    std::vector<int> labels;
    if (rows <= 0)
        return labels;
    // At least one label, however narrow the axis.
    const int most = std::max(1, axisWidth / 60);
    // The smallest step of the 1-2-5 series that keeps the labels within `most`.
    int64_t step = 1;
    for (int64_t decade = 1;; decade *= 10) {
        bool found = false;
        for (int m : {1, 2, 5}) {
            step = decade * m;
            // Example: 256 rows on a 500-pixel axis allow 8 labels. Steps 1 to 20 give 256 down to
            // 13 labels, and step 50 gives 6, so rows 0, 50 … 250 are labelled.
            if ((rows - 1) / step + 1 <= most) {
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    for (int64_t i = 0; i < rows; i += step)
        labels.push_back(static_cast<int>(i));
    return labels;
}

void HistogramChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = fontMetrics();
    // Room at the left for value labels of up to four digits.
    const int left = fm.horizontalAdvance(QStringLiteral("0000")) + 6;
    const int bottom = fm.height() + 4;
    // Room above the plot for the upper half of the top value's label.
    const int topMargin = fm.height() / 2 + 2;
    const QRect plot(left, topMargin, std::max(1, width() - left - 6), std::max(1, height() - bottom - topMargin));
    const int n = static_cast<int>(m_values.size());
    // The scale grows to the largest value, so no bar is cut off at the top.
    double top = m_fullScale;
    for (double v : m_values)
        top = std::max(top, v);

    for (int i = 0; i <= 4; ++i) {
        const int y = plot.bottom() - plot.height() * i / 4;
        p.setPen(Qt::lightGray);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(std::lround(top * i / 4)));
    }
    if (n > 0) {
        // One rectangle per row, or per screen column when rows outnumber the columns (the
        // tallest row of that column is drawn, so no peak disappears).
        const double step = double(plot.width()) / n;
        // Example: 1280 rows on a 500-pixel plot give 500 columns of 2 or 3 rows each.
        const int columns = std::min(n, plot.width());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 160));
        for (int c = 0; c < columns; ++c) {
            const int from = static_cast<int>(int64_t(c) * n / columns);
            const int to = std::max(from + 1, static_cast<int>(int64_t(c + 1) * n / columns));
            double v = 0;
            for (int i = from; i < to; ++i)
                v = std::max(v, m_values[i]);
            if (v <= 0)
                continue;
            const int x0 = plot.left() + static_cast<int>(from * step);
            const int x1 = plot.left() + static_cast<int>(to * step);
            const int h = static_cast<int>(std::lround(plot.height() * std::min(v, top) / top));
            // Bars wider than 3 pixels keep a 1-pixel gap to the next bar.
            p.drawRect(x0, plot.bottom() - h + 1, std::max(1, x1 - x0 - (step > 3 ? 1 : 0)), h);
        }
        // Row labels at a regular step, each kept whole inside the chart.
        p.setPen(Qt::black);
        for (int i : LabelRows(n, plot.width())) {
            const QString text = QString::number(i);
            const int textWidth = fm.horizontalAdvance(text) + 2;
            const int x = plot.left() + static_cast<int>((i + 0.5) * step);
            QRect r(x - textWidth / 2, plot.bottom() + 2, textWidth, fm.height());
            if (r.right() > width() - 1)
                r.moveRight(width() - 1);
            if (r.left() < 0)
                r.moveLeft(0);
            p.drawText(r, Qt::AlignHCenter, text);
        }
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The frame is drawn last, over the ends of the bars.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}
