#pragma once

#include "image/picturestore.h"

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>

struct AppState;
class QPushButton;
class QUrl;

// One picture viewer. The "tag" property holds the bits per pixel of its picture.
class BitmapViewer : public QLabel {
    Q_OBJECT
public:
    explicit BitmapViewer(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clearPicture();
    const QImage& picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // Fit to the image area, or shown at the picture's own pixel size.
    bool Stretch = true;

private:
    QImage m_picture;
};

// The image area: viewers Image1–Image3 and the Multi viewer, their size labels, and the
// "Save Image" / "Load Image" buttons with the bitmap file operations behind them.
// The buttons start in a row under the viewers; the main window may move them into its own
// image tool bar (adding them to another layout reparents them).
class ImageArea : public QWidget {
    Q_OBJECT
public:
    // `prompts` left empty means the real dialogs over this widget.
    explicit ImageArea(AppState& state, QWidget* parent = nullptr, BitmapPrompts prompts = {});
    ~ImageArea() override;

    PictureStore& store() { return m_store; }
    AppState& state() { return m_state; }

    // Viewer k (0–2 Image1–Image3, 3 the Multi viewer), `imgBitmap0`–`imgBitmap3`, for the
    // components that draw over it (the marking) or read its picture (the histogram).
    BitmapViewer* viewer(int k) const { return imgBitmap[size_t(k)]; }
    QWidget* viewArea() const { return m_view; }

    // A viewer's picture and what goes with it, for the captures and the servers.
    bool hasPicture(int viewer) const;
    // The bits per pixel of the viewer's picture (its "tag").
    int pictureBits(int viewer) const;
    void setPictureBits(int viewer, int bits);
    void showViewer(int viewer);
    void hideViewer(int viewer);
    // The picture goes and the viewer hides.
    void clearViewer(int viewer);
    // Size label k (`lblBitmap0`–`lblBitmap3`): its text and its size option, both emptied.
    void clearSizeLabel(int viewer);
    void raiseSizeLabel(int viewer);
    // The size option the label of viewer k was written with (its "tag"), 0 without one.
    int sizeLabelOption(int viewer) const;
    // The developer's "Load Image" button.
    void setLoadButtonShown(bool shown);
    // Whether "Save Image" may be pressed now.
    bool canSave() const;

    // Selected viewer: 0–2, or 3 while the Multi mode uses the Multi viewer.
    int SelectedViewer() const { return m_selected; }
    void SetSelectedViewer(int viewer);

    // Hooks into the rest of the main window.
    std::function<int()> CurrentSizeOption = [] { return 0; };
    // Drops load only while the Single output mode is enabled and chosen.
    std::function<bool()> DropLoadAllowed = [] { return true; };
    // Line marks and area marks of a viewer (drawn by the viewer component).
    std::function<void(int)> RedrawMarks = [](int) {};
    // The status line: why a picture file was not shown.
    std::function<void(const QString&)> ShowStatus = [](const QString&) {};

    // The "Save Image" operation for a viewer (also used by the histogram window).
    void fncBitmapSave(int viewer);
    // The "Load Image" operation; nothing for −1.
    void fncBitmapLoad(int viewer);
    // Loads a named file into a viewer without asking; always 0.
    int fncBitmapLoad2(int viewer, const QString& file);
    // Bitmap menu "Save &Image" and F11: the save button's click, when the button is enabled.
    void SaveImageMenu();

    // Files dropped on the image area: the first is loaded into the selected viewer, in
    // Single mode only. Returns whether it was taken.
    bool DropFiles(const QList<QUrl>& urls);

    // Shows `picture` in viewer k and fits it (for the captures).
    void ShowPicture(int viewer, const QImage& picture);
    // Size label text and tag of viewer k (0–2).
    void SetSizeLabel(int viewer, int width, int height, int sizeOption);
    void FitViewer(int viewer);

    static QString BmpFilter();

signals:
    // The area is being destroyed: its viewers and boxes go next, and whoever filters their
    // events must stop looking at the area from now on.
    void destroying();

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::array<BitmapViewer*, 4> imgBitmap{};
    // Text width + " x " + height, empty without picture; "tag" holds the size option.
    std::array<QLabel*, 4> lblBitmap{};
    QPushButton* cmdBitmapSave = nullptr;
    QPushButton* cmdBitmapLoad = nullptr;
    AppState& m_state;
    PictureStore m_store;
    QWidget* m_view = nullptr;
    int m_selected = 0;
    int m_dropViewer = -1; // the viewer under the drop being handled, −1 for the bare area
};
