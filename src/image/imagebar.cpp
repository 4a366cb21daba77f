/*
 * Builds the image bar: a Capture button, four radio-button groups and a FIN check box whose
 * current choices the window reads before a capture. Each ImageOptionGroup keeps its chosen index
 * in m_index. It mirrors that index onto its radio buttons, its "tag" property and any bound menu
 * actions, and reports user picks through chosen(). ImageBar ties the groups together: a change of
 * output mode re-runs showModeParts, which swaps the Single-only and Multi-only controls and
 * recomputes the Capture button from the link kind, the folder gate, the folder flag and the mode.
 */
#include "image/imagebar.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

ImageOptionGroup::ImageOptionGroup(const QString& title, const QStringList& captions, QWidget* parent)
    : QGroupBox(title, parent)
{
    // Captions become buttons in order, so caption i is option i, named opt<i>; the group starts
    // on option 0.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions.at(i), this);
        b->setObjectName(QStringLiteral("opt%1").arg(i));
        row->addWidget(b);
        m_options.push_back(b);
        // A click updates the group and then reports it; choose() called from code emits nothing.
        connect(b, &QRadioButton::clicked, this, [this, i] {
            choose(i);
            emit chosen(i);
        });
    }
    show(0);
}

void ImageOptionGroup::choose(int index)
{
    // Out-of-range picks fall back to the first option: with three options, choose(5) and
    // choose(-1) both select 0.
    if (index < 0 || index >= count())
        index = 0;
    show(index);
}

void ImageOptionGroup::show(int index)
{
    m_index = index;
    setProperty("tag", index);
    for (int i = 0; i < count(); ++i) {
        QRadioButton* b = m_options[size_t(i)];
        QFont f = b->font();
        f.setBold(i == index);
        b->setFont(f);
        b->setChecked(i == index);
    }
    // Bound actions are made checkable here, and item i is checked only for the chosen index.
    for (size_t i = 0; i < m_menu.size(); ++i) {
        m_menu[i]->setCheckable(true);
        m_menu[i]->setChecked(int(i) == index);
    }
    // A guarded group enables its last button only while it is chosen: in the three-option viewer
    // group, choosing 0 disables option 2 and choosing 2 enables it.
    if (m_lastGuarded)
        setOptionEnabled(count() - 1, index == count() - 1);
}

void ImageOptionGroup::bindMenu(const std::vector<QAction*>& items)
{
    m_menu = items;
    for (size_t i = 0; i < m_menu.size(); ++i) {
        connect(m_menu[i], &QAction::triggered, this, [this, i] {
            // The menu may pick the guarded last option: it is enabled first.
            setOptionEnabled(int(i), true);
            choose(int(i));
            emit chosen(int(i));
        });
    }
    show(m_index);
}

void ImageOptionGroup::setLastGuarded(bool guarded)
{
    m_lastGuarded = guarded;
    show(m_index);
}

void ImageOptionGroup::setOptionEnabled(int index, bool enabled)
{
    if (index < 0 || index >= count())
        return;
    m_options[size_t(index)]->setEnabled(enabled);
    // A guarded group keeps every menu item enabled even when its button is disabled, which lets
    // the menu reach the last option; an unguarded group such as the output mode disables both
    // together.
    if (size_t(index) < m_menu.size())
        m_menu[size_t(index)]->setEnabled(enabled || m_lastGuarded);
}

bool ImageOptionGroup::optionEnabled(int index) const
{
    return index >= 0 && index < count() && m_options[size_t(index)]->isEnabled();
}

ImageBar::ImageBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picBitmap"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    cmdBitmapReceive = new QPushButton(QStringLiteral("Capture Image"), this);
    cmdBitmapReceive->setObjectName(QStringLiteral("cmdBitmapReceive"));
    row->addWidget(cmdBitmapReceive);
    connect(cmdBitmapReceive, &QPushButton::clicked, this, &ImageBar::captureClicked);

    fraOutputMode = new ImageOptionGroup(QStringLiteral("Image Output Mode"),
                                         {QStringLiteral("&Single"), QStringLiteral("&Multi")}, this);
    fraOutputMode->setObjectName(QStringLiteral("fraOutputMode"));
    fraViewer =
        new ImageOptionGroup(QStringLiteral("Change Viewer"),
                             {QStringLiteral("&Image1"), QStringLiteral("&Image2"), QStringLiteral("&Image3")}, this);
    fraViewer->setObjectName(QStringLiteral("fraViewer"));
    fraViewer->setLastGuarded(true);
    fraImageSize = new ImageOptionGroup(
        QStringLiteral("Output Image Size"),
        {QStringLiteral("1/&1"), QStringLiteral("1/&2"), QStringLiteral("1/&4"), QStringLiteral("1/&8")}, this);
    fraImageSize->setObjectName(QStringLiteral("fraImageSize"));
    fraCondition = new ImageOptionGroup(
        QStringLiteral("Image Output Condition"),
        {QStringLiteral("OK&,NG"), QStringLiteral("&OK"), QStringLiteral("&NG"), QStringLiteral("&USER")}, this);
    fraCondition->setObjectName(QStringLiteral("fraCondition"));
    fraCondition->setLastGuarded(true);
    chkImageFin = new QCheckBox(QStringLiteral("Image FIN Tx"), this);
    chkImageFin->setObjectName(QStringLiteral("chkImageFin"));
    chkImageFin->setChecked(true);

    for (QWidget* w :
         {static_cast<QWidget*>(fraOutputMode), static_cast<QWidget*>(fraViewer), static_cast<QWidget*>(fraImageSize),
          static_cast<QWidget*>(fraCondition), static_cast<QWidget*>(chkImageFin)})
        row->addWidget(w);
    row->addStretch(1);

    connect(fraViewer, &ImageOptionGroup::chosen, this, &ImageBar::viewerChosen);
    // Visibility and the Capture button are updated before the signals go out, so listeners find
    // the bar already in the new mode.
    connect(fraOutputMode, &ImageOptionGroup::chosen, this, [this] {
        showModeParts();
        // Multi shows its pictures in the Multi viewer; Single selects the chosen one again.
        emit viewerChosen(multi() ? 3 : viewer());
        emit modeChanged(multi());
    });
    showModeParts();
}

bool ImageBar::multi() const { return fraOutputMode->index() == 1; }
int ImageBar::viewer() const { return fraViewer->index(); }
int ImageBar::sizeOption() const { return fraImageSize->index(); }
int ImageBar::condition() const { return fraCondition->index(); }
bool ImageBar::finTx() const { return chkImageFin->isChecked(); }

bool ImageBar::canCapture() const { return cmdBitmapReceive->isEnabled(); }

bool ImageBar::captureShown() const { return !cmdBitmapReceive->isHidden(); }

void ImageBar::capture() { cmdBitmapReceive->click(); }

void ImageBar::chooseViewerForKey(bool second)
{
    // Has no effect in Multi mode or while Image3 (index 2) is chosen; choose() emits nothing, so
    // the viewer is reported here.
    if (multi() || viewer() == 2)
        return;
    fraViewer->choose(second ? 1 : 0);
    emit viewerChosen(viewer());
}

// The click runs the same path as a user click, mode signals included; a disabled button ignores
// it.
void ImageBar::chooseSingle() { fraOutputMode->option(0)->click(); }

bool ImageBar::singleOffered() const { return fraOutputMode->optionEnabled(0); }

void ImageBar::bindMenus(const std::vector<QAction*>& modes, const std::vector<QAction*>& viewers,
                         const std::vector<QAction*>& sizes, const std::vector<QAction*>& conditions)
{
    fraOutputMode->bindMenu(modes);
    fraImageSize->bindMenu(sizes);
    fraCondition->bindMenu(conditions);
    fraViewer->bindMenu(viewers);
}

void ImageBar::showModeParts()
{
    // The viewer choice serves Single; the condition and FIN serve Multi.
    fraViewer->setVisible(!multi());
    fraCondition->setVisible(multi());
    chkImageFin->setVisible(multi());
    updateCaptureButton();
}

void ImageBar::setFolderGate(bool enabled)
{
    m_folderGate = enabled;
    updateCaptureButton();
}

void ImageBar::setHaveFolder(bool have)
{
    m_haveFolder = have;
    updateCaptureButton();
}

void ImageBar::updateCaptureButton()
{
    // Example: gate open and Multi with no folder gives a disabled button; the same in Single
    // gives an enabled one.
    cmdBitmapReceive->setEnabled(!m_serverLink && m_folderGate && (!multi() || m_haveFolder));
}

void ImageBar::applyLinkKind(int interfaceKind, int modelFamily)
{
    // Only kinds 1, 2, 3 and 5 may offer Multi, and only model family 1 or 2 enables it; for
    // another family the Multi option keeps its current state.
    const bool multiLink = interfaceKind == 1 || interfaceKind == 2 || interfaceKind == 3 || interfaceKind == 5;
    if (multiLink) {
        if (modelFamily == 1 || modelFamily == 2)
            fraOutputMode->setOptionEnabled(1, true);
    } else {
        fraOutputMode->setOptionEnabled(1, false);
        // choose() emits no chosen(), so this fallback to Single sends neither viewerChosen nor
        // modeChanged; showModeParts below still updates the visible parts.
        fraOutputMode->choose(0);
    }
    // Kind 5 hides the Capture button, and updateCaptureButton disables it as well.
    m_serverLink = interfaceKind == 5;
    cmdBitmapReceive->setVisible(!m_serverLink);
    showModeParts();
}
