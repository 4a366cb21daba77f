#pragma once

#include "image/histogram.h"

#include <QByteArray>
#include <QImage>
#include <QMainWindow>
#include <array>
#include <functional>
#include <optional>

class HistogramChart;
class ImageArea;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class HistogramPicture;

// "Histgram": grey-level profiles and area histograms of the picture in Image1 or Image2.
// It works on its own copy of the picture file and only ever repaints its own display.
// Loaded hidden with the main window; "$$Histgram$$" shows and hides it.
class frmHistgram : public QMainWindow {
    Q_OBJECT
public:
    explicit frmHistgram(ImageArea& images, QWidget* parent = nullptr);

    // The main window's toggle: hide when visible, else place beside the main window's right
    // edge (leaving `rightMargin` free) and show.
    void Toggle(QWidget* mainWindow, int rightMargin);

    // The toolbar keys ("Open", "SRP_Histgram", "Window_Image", "Close" ...).
    void ClickCommandMenu(const QString& key);
    // Takes in viewer 0 or 1 (−1 when it has no picture).
    void TakeInViewer(int viewer);
    void Refresh();
    // The F9 gesture: the area histogram of the middle half of Image1 (Image2 with Shift).
    void MeasureMiddle(bool image2);
    // Set by the main window: whether a capture is still under way. F9 starts one there, and
    // the picture to measure is only in the viewer once it has ended.
    std::function<bool()> captureRunning;
    // The main window's capture has ended: an F9 measurement waiting for it runs now.
    void CaptureEnded();
    // Files dropped on the picture: the first is loaded into the viewer shown and taken in.
    void DropFile(const QString& file);

    int mode() const { return static_cast<int>(m_mode); }
    int layoutIndex() const { return m_layout; }
    int viewerShown() const { return m_viewer; }
    const QByteArray& workBytes() const { return m_work; }
    const QImage& displayPicture() const;
    // The guide lines in picture pixels and whether they show.
    bool guidesVisible() const;
    std::array<QLine, 4> guides() const;

signals:
    // F1–F12 pressed in the window, for the main window's key handling (F9 then also
    // measures the middle half here).
    void functionKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Controls under their program names (also reachable by findChild).
    std::array<QLabel*, 3> lbllInfoItem{};
    std::array<QLineEdit*, 2> txtPositonItem{};
    std::array<QScrollBar*, 2> vsbPositonItem{};
    std::array<QLineEdit*, 4> txtAreaItem{};
    std::array<QScrollBar*, 4> vsbAreaItem{};
    std::array<QLineEdit*, 3> txtHistItem{};
    std::array<QScrollBar*, 2> vsbHistItem{};
    std::array<QLabel*, 2> lblHistItem{};
    std::array<QRadioButton*, 4> optAperture{};
    std::array<QRadioButton*, 2> optHist{};
    std::array<QRadioButton*, 2> optImage{};
    HistogramChart* chScanXData = nullptr;
    HistogramChart* chScanXProfile = nullptr;

    void buildNavigation(QWidget* nav);
    void buildToolbar();
    void setMode(ScanMode mode);
    void setLayoutIndex(int layout);
    void showChartChoice();
    int viewerForOperations() const;
    void setPictureSize(int width, int height, int depth);
    void positionScrolled(int index);
    void positionConfirmed(int index);
    void showPositionLines();
    void areaScrolled(int index);
    void areaConfirmed(int index);
    void ApplyArea(int index);
    void bandScrolled(int index);
    void bandConfirmed(int index);
    void afterBandChange();
    void PaintThresholds(int max, int min);
    void setScrollQuietly(QScrollBar* bar, int value);
    int boxValue(QLineEdit* box) const;
    void drawAreaGuides();
    void picturePressed(QPoint displayPoint);
    void pictureDragged(QPoint displayPoint);
    void pictureReleased(QPoint displayPoint);
    QPoint toPicture(QPoint displayPoint, bool halfEven) const;

    ImageArea& m_images;
    QToolBar* tlbCmd = nullptr;
    std::array<QAction*, 3> m_modeActions{};
    std::array<QAction*, 4> m_layoutActions{};
    QGroupBox* fraPositon = nullptr;
    QGroupBox* fraArea = nullptr;
    QGroupBox* fraAperture = nullptr;
    QSplitter* m_split = nullptr;
    HistogramPicture* imgDesign = nullptr;
    QStackedWidget* m_charts = nullptr;
    QWidget* m_chartArea = nullptr;

    QByteArray m_work;
    GreyPicture m_pic;
    QImage m_base;
    ScanMode m_mode = ScanMode::Horizontal;
    int m_layout = 0;
    int m_viewer = -1;
    int m_width = 0;
    int m_height = 0;
    bool m_areaDragging = false;
    QPoint m_dragStart;
    bool m_busy = false;
    std::optional<bool> m_measureAfterCapture; // F9 waiting for its capture: Image2 or Image1
};
