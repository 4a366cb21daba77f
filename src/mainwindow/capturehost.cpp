/*
 * Connects picture capture to the main window. CaptureWindowHost answers the capture code's
 * requests for ports, viewers, the save folder, the counter and the status line, reading the
 * received bytes and geometry from AppState. CaptureFeature builds that host and a SerialCapture,
 * and hands the serial capture a TcpCapture for network links. It also wires the image bar to the
 * area, folder label, counter and transfer lock, and registers the Bitmap menu items. Captures
 * start from the Capture button, from F9 through the menu key, or from a macro's GETBMP. A Single
 * capture remembers its viewer so that the finished signal can name it.
 */
#include "mainwindow/capturehost.h"

#include "app/appstate.h"
#include "app/outcomeline.h"
#include "commands/menuregistry.h"
#include "image/bitmapfile.h"
#include "image/imagearea.h"
#include "image/imagebar.h"
#include "image/tcpcapture.h"
#include "link/linkcontrol.h"
#include "link/receivepath.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"
#include "transfer/transferservice.h"

#include <QAction>
#include <QStatusBar>
#include <utility>

namespace {

// Shared by the menu registration and functionKey, so F9 and the menu item reach the same command.
const QString kGetImage = QStringLiteral("$$GetImage$$");

} // namespace

CaptureWindowHost::CaptureWindowHost(AppState& state, LinkControl& link, ImageArea& area, ImageFolderLabel& folder,
                                     ImageCounter& counter, QStatusBar& status)
    : m_state(state), m_link(link), m_area(area), m_folder(folder), m_counter(counter), m_status(status)
{}

SerialPort* CaptureWindowHost::capturePort(int interfaceKind)
{
    // Interface kind 1 gives the USB port and 0 the RS-232C port; any other kind has no serial
    // port here and gets null.
    return interfaceKind == 1 ? m_link.comUSB() : interfaceKind == 0 ? m_link.comRS232C() : nullptr;
}

void CaptureWindowHost::clearViewer(int viewer)
{
    // Only the three single viewers 0 to 2 are cleared; any other value is ignored.
    if (viewer < 0 || viewer > 2)
        return;
    m_area.clearViewer(viewer);
    m_status.clearMessage();
}

void CaptureWindowHost::showCaptured(int viewer, int sizeOption)
{
    const ImageGeometry& g = m_state.ImageInfo[size_t(viewer)];
    QString refusal;
    const QImage picture = BytesToPicture(m_state.ImageBytes[size_t(viewer)], &refusal);
    // A picture the bytes cannot form still goes to the viewer as a null image, after the status
    // line gives the reason; the size label, bits and marks are set either way.
    if (picture.isNull())
        m_status.showMessage(QStringLiteral("The picture cannot be shown: ") + refusal);
    m_area.ShowPicture(viewer, picture);
    m_area.SetSizeLabel(viewer, g.width, g.height, sizeOption);
    m_area.setPictureBits(viewer, g.bits);
    m_area.RedrawMarks(viewer);
}

void CaptureWindowHost::clearSizeLabel(int viewer)
{
    // Unlike clearViewer, this also accepts index 3.
    if (viewer < 0 || viewer > 3)
        return;
    m_area.clearSizeLabel(viewer);
}

QString CaptureWindowHost::saveFolder() const { return m_folder.folder(); }

bool CaptureWindowHost::saveMultiPicture(const QString& file)
{
    // The three single viewers are hidden before the store saves. Slot 3 is redrawn from
    // CaptureBuffer whether or not the save worked, and only then is the result returned.
    for (int k = 0; k < 3; ++k)
        m_area.hideViewer(k);
    const bool saved = m_area.store().fncSaveDIB(file, -1);
    const ImageGeometry& g = m_state.ImageInfo[3];
    m_area.SetSizeLabel(3, g.width, g.height, 0);
    m_area.ShowPicture(3, BytesToPicture(m_state.CaptureBuffer));
    m_area.setPictureBits(3, g.bits);
    return saved;
}

void CaptureWindowHost::multiPictureCounted() { m_counter.savedPicture(); }

void CaptureWindowHost::showCaptureStatus(const QString& text) { m_status.showMessage(text.trimmed()); }

CaptureFeature::CaptureFeature(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts))
{
    Parts& p = m_parts;
    m_host = std::make_unique<CaptureWindowHost>(p.state, p.link, p.area, p.folder, p.counter, p.status);
    m_capture = new SerialCapture(p.state, p.transfers, *m_host, p.claims, this);
    LinkControl* link = &p.link;
    auto* tcp = new TcpCapture(
        p.state, p.transfers, *m_host, p.claims, [link] { return link->wsTCP(); }, this);
    tcp->showResult = p.showResult;
    m_capture->setNetworkCapture(tcp);
    ImageBar* bar = &p.bar;
    // The area gets the current size option from the bar through this callback whenever it needs
    // one.
    p.area.CurrentSizeOption = [bar] { return bar->sizeOption(); };

    connect(bar, &ImageBar::viewerChosen, &p.area, &ImageArea::SetSelectedViewer);
    connect(bar, &ImageBar::captureClicked, this, &CaptureFeature::captureClicked);
    connect(&p.folder, &ImageFolderLabel::captureButtonEnabled, bar, &ImageBar::setFolderGate);
    connect(&p.folder, &ImageFolderLabel::folderChanged, bar,
            [bar](const QString& f) { bar->setHaveFolder(!f.isEmpty()); });
    connect(bar, &ImageBar::modeChanged, &p.counter, &QWidget::setVisible);
    // Sets the counter to match the bar's starting mode, since the connection above only follows
    // later mode changes.
    p.counter.setVisible(bar->multi());
    // A failed capture says so already; a picture that arrived says where it went.
    connect(m_capture, &SerialCapture::finished, this, [this](capture::Outcome o, const QString&) {
        // The viewer is read and reset to -1 in one step, so a later finish without a new request
        // reports nothing. Multi captures store -1 and so give no line.
        const int k = std::exchange(m_lastViewer, -1);
        if (o != capture::Outcome::Complete || k < 0 || k > 2)
            return;
        // Example: a completed capture into viewer 1 shows the line for "Image2" with the byte
        // count of ImageBytes[1] for ten seconds.
        m_parts.status.showMessage(OutcomeLine::captured(QStringLiteral("Image") + QString::number(k + 1),
                                                         m_parts.state.ImageBytes[size_t(k)].size()),
                                   10000);
    });
    // The image bar gives way to the progress display of any transfer.
    connect(&p.transfers, &TransferService::lockChanged, bar, [bar](bool locked) { bar->setVisible(!locked); });
}

CaptureFeature::~CaptureFeature() = default;

void CaptureFeature::registerWith(MenuRegistry& menus)
{
    m_menus = &menus;
    ImageBar* bar = &m_parts.bar;
    menus.registerKey(kGetImage,
                      [bar] {
                          if (bar->canCapture())
                              bar->capture();
                      },
                      {QStringLiteral("Bitmap"), QStringLiteral("&Get Image"), 10, QStringLiteral("mnuGetImage")});

    // The image bar's options, mirrored: Single/Multi, the viewers, the sizes and the Multi
    // conditions (hidden: the bar alone offers them).
    const QString menu = QStringLiteral("Bitmap");
    // Adds one action per caption, with order numbers counting up from order. A name holding %1
    // gets the 1-based position, so the viewers become mnuImage1 to mnuImage3, while the other
    // groups share one object name.
    auto items = [&](std::initializer_list<const char*> captions, int order, const QString& name, bool visible = true) {
        std::vector<QAction*> made;
        int k = 0;
        for (const char* caption : captions) {
            const QString objectName = name.contains(u'%') ? name.arg(k + 1) : name;
            QAction* a = menus.addItem({menu, QString::fromLatin1(caption), order + k, objectName});
            a->setVisible(visible);
            made.push_back(a);
            ++k;
        }
        return made;
    };
    // Empty-caption items at orders 20, 40, 60 and 90 sit between the groups; each group holds at
    // most four items, so its orders never reach the next step of ten.
    menus.addItem({menu, {}, 20});
    const auto modes = items({"&Single", "&Multi"}, 30, QStringLiteral("mnuOutputMode"));
    menus.addItem({menu, {}, 40});
    const auto viewers = items({"&Image1", "&Image2", "&Image3"}, 50, QStringLiteral("mnuImage%1"));
    ImageArea* area = &m_parts.area;
    for (int k = 0; k < 3; ++k)
        connect(viewers[size_t(k)], &QAction::triggered, area, [area, k] { area->SetSelectedViewer(k); });
    menus.addItem({menu, {}, 60});
    const auto sizes = items({"1/&1 (Image Size)", "1/&2 (Image Size)", "1/&4 (Image Size)", "1/&8 (Image Size)"}, 70,
                             QStringLiteral("mnuImageSize"));
    const auto conditions = items({"OK&,NG", "&OK", "&NG", "&USER"}, 80, QStringLiteral("mnuCondition"), false);
    menus.addItem({menu, {}, 90});
    bar->bindMenus(modes, viewers, sizes, conditions);
}

void CaptureFeature::applyLinkKind(int interfaceKind, int modelFamily)
{
    m_parts.bar.applyLinkKind(interfaceKind, modelFamily);
    // The folder's gate is applied again after the link kind, so the Capture button reflects both.
    m_parts.bar.setFolderGate(m_parts.folder.captureGate());
}

void CaptureFeature::functionKey(bool shift)
{
    ImageBar& bar = m_parts.bar;
    // Does nothing before registerWith has stored the registry, or while the bar refuses a capture
    // or hides its button.
    if (!m_menus || !bar.canCapture() || !bar.captureShown())
        return;
    bar.chooseViewerForKey(shift);
    m_menus->dispatcher().ClickCommandMenu(kGetImage);
}

void CaptureFeature::captureClicked()
{
    // A click is ignored while replies are still arriving, unless a macro is running.
    if (m_parts.repliesArriving() && !m_parts.state.MacroRunning)
        return;
    const ImageBar& bar = m_parts.bar;
    SerialCapture::Request r;
    r.multi = bar.multi();
    r.viewer = bar.viewer();
    r.sizeOption = bar.sizeOption();
    r.condition = bar.condition();
    r.finTx = bar.finTx();
    // Only a Single capture records its viewer, and a refused start clears it so that no outcome
    // line follows.
    m_lastViewer = r.multi ? -1 : r.viewer;
    if (!m_capture->startCapture(r))
        m_lastViewer = -1;
}

bool CaptureFeature::captureForMacro(MacroHost::Completion done)
{
    const AppState& state = m_parts.state;
    // Only serial kinds and interface kind 3 can serve GETBMP; any other kind returns false before
    // anything changes.
    if (!IsSerialKind(state.settings) && state.settings.InterfaceKind != 3)
        return false;
    ImageBar& bar = m_parts.bar;
    // GETBMP captures in Single mode.
    if (bar.multi())
        bar.chooseSingle();
    SerialCapture::Request r;
    r.viewer = bar.viewer();
    r.sizeOption = bar.sizeOption();
    m_lastViewer = r.viewer;
    if (!m_capture->startCapture(r)) {
        m_lastViewer = -1;
        return false;
    }
    // The connection handle is shared with its own lambda, so the handler disconnects itself on
    // the first finished signal and calls done at most once per started capture.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_capture, &SerialCapture::finished, this,
                    [once, done = std::move(done)](capture::Outcome o, const QString& text) {
                        QObject::disconnect(*once);
                        // A macro waiting for this picture is stopped rather than run on
                        // without it, whichever link failed to bring it.
                        if (o == capture::Outcome::Complete)
                            done(MacroOutcome::done());
                        else
                            done({MacroOutcome::Cancelled, text});
                    });
    // true only means the capture started; the macro learns the outcome later through done.
    return true;
}
