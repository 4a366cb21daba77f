/*
 * Paints the link picture, the window icon and the line lamps with QPainter into transparent
 * pixmaps. Draw scales every coordinate by the side length, so the 32-pixel picture and the 16, 32
 * and 64 pixel icon sizes come from one drawing routine. The link state picks both the colour and
 * the gap between the plug halves.
 */
#include "mainwindow/linkpictures.h"

#include <QPainter>

namespace LinkPictures {

namespace {

QColor ColourOf(Link which)
{
    switch (which) {
    case Link::Up: return QColor(0, 170, 60);
    case Link::Opening: return QColor(230, 170, 0);
    case Link::CtsLow: return QColor(220, 120, 0);
    case Link::Down:
    // Any value not listed above is painted in the same red as Down.
    default: return QColor(200, 30, 30);
    }
}

QPixmap Draw(Link which, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = ColourOf(which);
    const qreal s = size;
    // Two plug halves: joined when up, apart when down.
    const qreal gap = which == Link::Up ? 0 : which == Link::Down ? s * 0.18 : s * 0.08;
    p.setPen(QPen(c.darker(140), s / 16));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.3, s * 0.34 - gap / 2, s * 0.4), s * 0.06, s * 0.06);
    p.drawRoundedRect(QRectF(s * 0.58 + gap / 2, s * 0.3, s * 0.34 - gap / 2, s * 0.4), s * 0.06, s * 0.06);
    // For a state other than Up, the lines run from the left block's edge at 0.42s − gap/2 to
    // 0.58s − gap/2. At s = 32 and Down, that is 10.56 to 15.68, while the right block starts at
    // 21.44, so the prongs stop short of it.
    p.drawLine(QPointF(s * 0.42 - gap / 2, s * 0.42),
               QPointF(s * 0.58 + gap / 2 - (which == Link::Up ? 0 : gap), s * 0.42));
    p.drawLine(QPointF(s * 0.42 - gap / 2, s * 0.58),
               QPointF(s * 0.58 + gap / 2 - (which == Link::Up ? 0 : gap), s * 0.58));
    if (which == Link::CtsLow) {
        p.setPen(QPen(Qt::black, s / 14));
        // The label sits in the top band from 0 to 0.3s, above the plugs, which start at 0.3s.
        p.drawText(QRectF(0, 0, s, s * 0.3), Qt::AlignCenter, QStringLiteral("CTS"));
    }
    return pm;
}

} // namespace

QPixmap link(Link which) { return Draw(which, 32); }

QIcon windowIcon(Link which)
{
    QIcon icon;
    // Three sizes let QIcon pick the closest one for each place the icon is shown.
    icon.addPixmap(Draw(which, 16));
    icon.addPixmap(Draw(which, 32));
    icon.addPixmap(Draw(which, 64));
    return icon;
}

QPixmap lamp(bool on)
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::darkGray);
    p.setBrush(on ? QColor(0, 220, 0) : QColor(70, 70, 70));
    // The 10 px circle is inset by 1 px in the 12 px pixmap so the outline pen is not cut at the
    // edges.
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return pm;
}

} // namespace LinkPictures
