#pragma once

#include <QImage>
#include <QWidget>

class QMenu;
class QScrollArea;

// The enlarged picture of the zoom window. It keeps the source picture (shared, not copied)
// and the clip, and scales only the part being painted: a 1600 % view of a whole sensor
// picture costs no more memory than the picture itself.
class ZoomCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ZoomCanvas(QWidget* parent = nullptr);
    void setSource(const QImage& picture, const QRect& clip);
    void setFactor(int factor);
    int factor() const { return m_factor; }
    const QRect& clip() const { return m_clip; }
    bool hasSource() const { return !m_picture.isNull(); }
    QSize scaledSize() const { return m_clip.size() * m_factor; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_picture;
    QRect m_clip;
    int m_factor = 1;
};

// "Zoom - <program>": the marked rectangle of a viewer, enlarged. A fixed border without
// minimise, maximise or close; a double click hides it, dragging moves it, a right click
// opens the zoom menu, F1–F12 go to the main window. Never larger than the screen: beyond
// that the enlarged picture scrolls.
class frmImage : public QWidget {
    Q_OBJECT
public:
    frmImage(const QString& programTitle, QWidget* parent = nullptr);

    // Shows `clip` of `picture` enlarged by `factor`. A window that is already showing keeps
    // its picture and its centre; otherwise it takes the picture and opens at `topLeft`.
    void showZoom(const QImage& picture, const QRect& clip, int factor, QPoint topLeft);

    ZoomCanvas* canvas() const { return m_canvas; }
    void setZoomMenu(QMenu* menu) { m_menu = menu; }

signals:
    // F1–F12 pressed in the window, for the main window's key handling.
    void functionKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    ZoomCanvas* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
    QMenu* m_menu = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
