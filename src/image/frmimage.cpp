/*
 * Shows a clipped part of a picture enlarged by a whole-number factor in a tool window that hugs
 * the enlargement and stays within the screen. ZoomCanvas holds the picture, clip and factor and
 * paints only what is exposed. frmImage wraps it in a scroll area, places or re-centres the window
 * in showZoom, and filters the canvas's mouse events: a left drag moves the window, a double click
 * hides it, and a right click opens the menu. F1–F12 are passed on through functionKey.
 */
#include "image/frmimage.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

ZoomCanvas::ZoomCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgZoom"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZoomCanvas::setSource(const QImage& picture, const QRect& clip)
{
    m_picture = picture;
    // The clip is cut to the picture, so painting never reads outside it.
    m_clip = clip.intersected(picture.rect());
    setFixedSize(scaledSize());
    update();
}

void ZoomCanvas::setFactor(int factor)
{
    // Factors below 1 become 1, so the division by the factor in paintEvent never divides by zero.
    m_factor = std::max(1, factor);
    setFixedSize(scaledSize());
    update();
}

void ZoomCanvas::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (m_picture.isNull() || m_clip.isEmpty()) {
        p.fillRect(e->rect(), Qt::black);
        return;
    }
    // Only the source pixels under the exposed rectangle are scaled, whole pixels at a time,
    // so each repaint costs what is on the screen, not what the enlargement would weigh.
    const QRect exposed = e->rect();
    const int f = m_factor;
    const int sx0 = exposed.left() / f;
    const int sy0 = exposed.top() / f;
    // With factor 4 and exposed x from 10 to 29, sx0 is 2 and sx1 is (29+4)/4 = 8. Source columns
    // 2–7 are drawn to 8–32, which covers all of 10–29.
    const int sx1 = std::min(m_clip.width(), (exposed.right() + f) / f);
    const int sy1 = std::min(m_clip.height(), (exposed.bottom() + f) / f);
    if (sx1 <= sx0 || sy1 <= sy0)
        return;
    const QRect source(m_clip.x() + sx0, m_clip.y() + sy0, sx1 - sx0, sy1 - sy0);
    const QRect target(sx0 * f, sy0 * f, source.width() * f, source.height() * f);
    // Without smoothing, each source pixel shows as a solid block.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, m_picture, source);
}

frmImage::frmImage(const QString& programTitle, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmImage"));
    setWindowTitle(QStringLiteral("Zoom - ") + programTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_canvas = new ZoomCanvas;
    m_scroll->setWidget(m_canvas);
    layout->addWidget(m_scroll);
    m_canvas->installEventFilter(this);
}

void frmImage::showZoom(const QImage& picture, const QRect& clip, int factor, QPoint topLeft)
{
    const bool wasShowing = isVisible();
    // The centre is read before the resize, so a window already showing keeps its place when only
    // the factor changes.
    const QPoint centre = frameGeometry().center();
    // A window already open keeps its picture and clip, and only the factor is applied.
    if (!wasShowing)
        m_canvas->setSource(picture, clip);
    m_canvas->setFactor(factor);

    // The picture plus a 60-twip border (4 pixels), held inside the screen.
    QSize outer = m_canvas->scaledSize() + QSize(4, 4);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Scroll bars appear only when the enlargement plus border is larger than the screen. The
    // window itself is then cut to the screen size.
    const bool scrolls = outer.width() > avail.width() || outer.height() > avail.height();
    m_scroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    outer = outer.boundedTo(avail.size());
    setFixedSize(outer);
    if (wasShowing) {
        QRect g(QPoint(), outer);
        g.moveCenter(centre);
        move(g.topLeft());
    } else {
        move(topLeft);
        show();
    }
    raise();
}

bool frmImage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_canvas)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonDblClick: hide(); return true;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton && m_menu) {
            m_menu->popup(m->globalPosition().toPoint());
        } else if (m->button() == Qt::LeftButton) {
            m_dragging = true;
            // The grab offset is kept so the window moves with the cursor instead of jumping its
            // corner to it.
            m_dragOffset = m->globalPosition().toPoint() - pos();
        }
        // Every press is consumed, so the canvas itself never receives one.
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging)
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - m_dragOffset);
        return true;
    case QEvent::MouseButtonRelease: m_dragging = false; return true;
    default: return QWidget::eventFilter(watched, e);
    }
}

void frmImage::keyPressEvent(QKeyEvent* e)
{
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) {
        emit functionKey(e->key(), e->modifiers());
        return;
    }
    QWidget::keyPressEvent(e);
}
