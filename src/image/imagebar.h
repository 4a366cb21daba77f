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
// whether each Multi picture is acknowledged with FIN.
class ImageBar : public QWidget {
    Q_OBJECT
public:
    explicit ImageBar(QWidget* parent = nullptr);

    QPushButton* cmdBitmapReceive = nullptr;
    ImageOptionGroup* fraOutputMode = nullptr;    // 0 Single, 1 Multi
    ImageOptionGroup* fraViewer = nullptr;        // 0–2: Image1–Image3
    ImageOptionGroup* fraImageSize = nullptr;     // 0–3: 1/1, 1/2, 1/4, 1/8
    ImageOptionGroup* fraCondition = nullptr;     // 0–3: OK,NG / OK / NG / USER
    QCheckBox* chkImageFin = nullptr;             // "Image FIN Tx"

    bool multi() const { return fraOutputMode->index() == 1; }
    int viewer() const { return fraViewer->index(); }
    int sizeOption() const { return fraImageSize->index(); }
    int condition() const { return fraCondition->index(); }
    bool finTx() const;

    // What the link kind and the model family allow: Multi needs a USB, network or server
    // link and model family 1 or 2; RS-232C and UDP force Single.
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

    bool m_folderGate = true;
    bool m_haveFolder = false;
};
