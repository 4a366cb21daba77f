#include "image/histogramchart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

HistogramChart::HistogramChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    clearRows(1);
}

void HistogramChart::clearRows(int rows)
{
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
    m_fullScale = top > 0 ? top : 100;
    update();
}

void HistogramChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = fontMetrics();
    const int left = fm.horizontalAdvance(QStringLiteral("0000")) + 6;
    const int bottom = fm.height() + 4;
    const QRect plot(left, 4, std::max(1, width() - left - 6), std::max(1, height() - bottom - 4));
    const int n = static_cast<int>(m_values.size());
    double top = m_fullScale;
    for (double v : m_values)
        top = std::max(top, v);

    p.setPen(Qt::lightGray);
    for (int i = 0; i <= 4; ++i) {
        const int y = plot.bottom() - plot.height() * i / 4;
        p.drawLine(plot.left(), y, plot.right(), y);
        p.drawText(QRect(0, y - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(std::lround(top * i / 4)));
    }
    if (n > 0) {
        // One rectangle per row, or per screen column when rows outnumber the columns (the
        // tallest row of that column is drawn, so no peak disappears).
        const double step = double(plot.width()) / n;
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
            p.drawRect(x0, plot.bottom() - h + 1, std::max(1, x1 - x0 - (step > 3 ? 1 : 0)), h);
        }
        // Row labels at a few places along the axis.
        p.setPen(Qt::black);
        const int labels = std::max(1, std::min(n, plot.width() / 60));
        for (int j = 0; j <= labels; ++j) {
            const int i = std::min(n - 1, j * (n - 1) / std::max(1, labels));
            const int x = plot.left() + static_cast<int>((i + 0.5) * step);
            p.drawText(QRect(x - 30, plot.bottom() + 2, 60, fm.height()), Qt::AlignHCenter, QString::number(i));
        }
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}
