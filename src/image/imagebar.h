#pragma once

#include <QGroupBox>
#include <QWidget>
#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QPushButton;
class QRadioButton;

// One option group of the image bar: a frame of radio buttons whose "tag" property holds the
// chosen index. The chosen option is shown bold and its Bitmap menu item checked.
class ImageOptionGroup : public QGroupBox {
    Q_OBJECT
public:
    ImageOptionGroup(const QString& title, const QStringList& captions, QWidget* parent = nullptr);

    int index() const { return m_index; }
    // Chooses option `index`; an index outside the group chooses 0.
    void choose(int index);
    // The menu items that mirror the options, one per option in order.
    void bindMenu(const std::vector<QAction*>& items);
    // The last option can be chosen only while it is the chosen one (or from the menu, which
    // enables it first).
    void setLastGuarded(bool guarded);
    void setOptionEnabled(int index, bool enabled);
    bool optionEnabled(int index) const;
    QRadioButton* option(int index) const { return m_options.at(size_t(index)); }
    int count() const { return int(m_options.size()); }

signals:
    void chosen(int index);

private:
    void show(int index);

    std::vector<QRadioButton*> m_options;
    std::vector<QAction*> m_menu;
    int m_index = 0;
    bool m_lastGuarded = false;
};

// The image bar `picBitmap`: the "Capture Image" button and the options a capture reads —
// Single or Multi, the target viewer, the picture size, the Multi decoding condition and
// whether each Multi picture is acknowledged with FIN. Its controls keep their program names
// (`cmdBitmapReceive`, `fraOutputMode`, `fraViewer`, `fraImageSize`, `fraCondition`,
// `chkImageFin`) for findChild; the window drives the bar through the methods below.
class ImageBar : public QWidget {
    Q_OBJECT
public:
    explicit ImageBar(QWidget* parent = nullptr);

    bool multi() const;
    int viewer() const;
    int sizeOption() const;
    int condition() const;
    bool finTx() const;

    // The Capture button: whether it may be pressed, whether the bar offers it (the bar itself
    // may still be hidden by a transfer), and its click (nothing while it is disabled).
    bool canCapture() const;
    bool captureShown() const;
    void capture();
    // The F9 gesture before the capture: Image3, when chosen, stays; otherwise Image1, or Image2
    // with `second`. Only in Single mode.
    void chooseViewerForKey(bool second);
    // Single output mode, as if the user clicked it; and whether Single may be chosen now.
    void chooseSingle();
    bool singleOffered() const;

    // The Bitmap menu items that mirror the option groups, one per option in order.
    void bindMenus(const std::vector<QAction*>& modes, const std::vector<QAction*>& viewers,
                   const std::vector<QAction*>& sizes, const std::vector<QAction*>& conditions);

    // What the link kind and the model family allow: Multi needs a USB, network or server
    // link and model family 1 or 2; RS-232C and UDP force Single. The servers take pictures
    // without being asked, so they hide and disable the Capture button; every other kind shows
    // it again, enabled by the folder gate and the mode alone.
    void applyLinkKind(int interfaceKind, int modelFamily);
    // The save-folder label's say on the Capture button (off while its browser is open or
    // after it was left without a folder), and whether a folder is set: Multi saves there.
    void setFolderGate(bool enabled);
    void setHaveFolder(bool have);

signals:
    void captureClicked();
    // The user chose a viewer (the image area follows).
    void viewerChosen(int viewer);
    // Single or Multi was chosen: the window shows the Count/Min/Max panel for Multi.
    void modeChanged(bool multi);

private:
    void showModeParts();
    void updateCaptureButton();

    QPushButton* cmdBitmapReceive = nullptr;
    ImageOptionGroup* fraOutputMode = nullptr; // 0 Single, 1 Multi
    ImageOptionGroup* fraViewer = nullptr;     // 0–2: Image1–Image3
    ImageOptionGroup* fraImageSize = nullptr;  // 0–3: 1/1, 1/2, 1/4, 1/8
    ImageOptionGroup* fraCondition = nullptr;  // 0–3: OK,NG / OK / NG / USER
    QCheckBox* chkImageFin = nullptr;          // "Image FIN Tx"
    bool m_folderGate = true;
    bool m_haveFolder = false;
    bool m_serverLink = false;
};
