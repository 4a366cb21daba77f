#pragma once

#include "image/viewergeometry.h"

#include <QLine>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class ImageArea;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class frmImage;
class ImageMarking;

// Paints the marks over the viewers: the area frames (blue), the note lines (red) and the
// rubber band (yellow). It covers the whole viewer area and lets every mouse event through.
class MarkOverlay : public QWidget {
    Q_OBJECT
public:
    MarkOverlay(ImageMarking& marks, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ImageMarking& m_marks;
};

// Marking on the picture viewers: the rubber band with its position panel, the area and
// coordinate menus that turn a marked rectangle into reader commands, the area frames, the
// note boxes with their line marks, panning and the fit/pixel-size toggle, and the zoom window.
class ImageMarking : public QObject {
    Q_OBJECT
public:
    // The command entry box of the main window, as far as the menus write into it.
    struct CommandBox {
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
        std::function<void()> focusAtEnd; // caret at the end, focus into the box
    };

    ImageMarking(ImageArea& area, CommandBox box, const QString& programTitle, QWidget* window);
    ~ImageMarking() override;

    // `mnuArea` and `mnuCoodinate`: pop-up menus, indexed as their items (1 and 4 are
    // separators and have no action).
    QMenu* mnuArea = nullptr;
    QMenu* mnuCoodinate = nullptr;
    QMenu* mnuZoom = nullptr;
    std::array<QAction*, viewer::kAreaItems> areaItems{};
    std::array<QAction*, viewer::kAreaItems> coordinateItems{};
    std::array<QPlainTextEdit*, 4> txtBitmap{};
    QFrame* picPosition = nullptr;
    QLabel* lblImgPosition = nullptr;
    frmImage* zoomWindow() const { return m_zoom; }

    // In picture pixels, set by dragging.
    QRect Selection;
    std::array<QRect, viewer::kAreaItems> AreaRect{};

    // Brings viewer k, its size label and the marks to the front; k < 3 becomes the selected viewer.
    void ShowViewer(int k);
    // Shows the areas and line marks over viewer k; −1 or a viewer without picture hides them.
    void fncArea_Redraw(int k);
    // Re-reads viewer k's note box into line marks.
    void ReadNoteLines(int k);
    // Bitmap "&Clear Image".
    void ClearImage();
    // Window "&Reset Bitmap Locations": every viewer but the Multi viewer back to the corner.
    void ResetBitmapLocations();
    // The note boxes write in the receive views' font.
    void setNoteFont(const QFont& font);

    void CoordinateMenu(int item);
    void AreaMenu(int item);
    // Zoom menu item 0–6 (100 % … 1600 %).
    void ZoomMenu(int index);
    static int ZoomFactor(int index);

    // What the overlay paints.
    int marksViewer() const { return m_marksViewer; }
    const std::vector<QLine>& lineMarks() const { return m_lines; }
    bool rubberBandVisible() const { return m_bandVisible; }
    QRect rubberBand() const; // in the viewer area's coordinates
    QRect areaOnScreen(int item) const;
    QLine lineOnScreen(const QLine& l) const;
    bool isPanning() const { return m_panning; }
    int zoomViewer() const { return m_zoomViewer; }

signals:
    // F1–F12 pressed in the zoom window, for the main window's key handling.
    void functionKey(int key, Qt::KeyboardModifiers modifiers);
    // A right click on the image area beside every viewer.
    void emptyAreaMenuRequested(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int viewerIndex(QObject* o) const;
    int selectedOrMulti() const;
    QSize pictureSize(int k) const;
    void viewerPressed(int k, QMouseEvent* m);
    void viewerMoved(int k, QMouseEvent* m);
    void viewerReleased(int k, QMouseEvent* m);
    void viewerDoubleClicked(int k);
    void updatePositionText(Qt::KeyboardModifiers mods);
    void hideBand();
    void noteBoxLeft(int k);
    void repaintMarks();

    ImageArea& m_area;
    CommandBox m_box;
    QWidget* m_window;
    MarkOverlay* m_overlay = nullptr;
    frmImage* m_zoom = nullptr;
    int m_marksViewer = -1;
    std::vector<QLine> m_lines; // in picture pixels
    bool m_bandVisible = false;
    int m_bandViewer = -1;
    QPoint m_bandStart; // in the viewer's own coordinates
    QPoint m_bandEnd;
    bool m_marking = false;
    bool m_panning = false;
    QPoint m_panStart;
    QPoint m_panViewerStart;
    int m_zoomViewer = -1;
    bool m_keysWatched = false;
    // The area is being torn down: its children's last events are none of ours.
    bool m_areaGone = false;
};
