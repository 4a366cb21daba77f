/*
 * Shows a picture taken from one of two viewers and measures its grey levels, either along a
 * horizontal or vertical scan line through a chosen position or over a chosen rectangle.
 * TakeInViewer fills the shared state: the viewer's file bytes in m_work, their parsed form in
 * m_pic and the decoded image in m_base. Refresh reads the mode, the boxes and the scroll bars,
 * fills the charts and calls PaintThresholds to recolour the grey levels outside the band. Each
 * box mirrors a scroll bar, and setScrollQuietly moves a bar without starting another Refresh.
 * Mouse events on the picture reach eventFilter, which turns widget points into picture points
 * through displayRect.
 */
#include "image/frmhistgram.h"

#include "app/appstate.h"
#include "image/bitmapfile.h"
#include "image/histogramchart.h"
#include "image/imagearea.h"
#include "image/viewergeometry.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The analysed picture, fitted into its area at the top-left corner, with the guide lines.
class HistogramPicture : public QWidget {
public:
    explicit HistogramPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgDesign"));
        setAcceptDrops(true);
        // With at least 80 by 60 pixels, the std::min(kLeast, ...) terms in displayRect always
        // give 8, so a widened band is never cut short.
        setMinimumSize(80, 60);
    }

    // What paintEvent draws: m_base itself, a recoloured copy of it, or a null image when nothing
    // is shown.
    QImage picture;
    QSize pictureSize; // Width and Height of the window: the scale of every conversion
    // In picture coordinates. In the line modes, entries 2 and 3 repeat 0 and 1, so all four are
    // always drawn; in area mode they are the four sides of the rectangle.
    std::array<QLine, 4> guides{};
    bool guidesVisible = false;
    // Set by frmHistgram; called with the local path of the first dropped URL.
    std::function<void(const QString&)> dropped;

    // Empty while no picture size is set, and paintEvent then draws nothing. Otherwise it is the
    // size viewer::FitSize gives, widened on each axis to at least 8 pixels: if that size were 400
    // by 3, the band becomes 400 by 8.
    QRect displayRect() const
    {
        if (pictureSize.isEmpty())
            return {};
        // A very flat or very narrow picture fits to a sliver under one pixel: give it a band
        // that can be seen and clicked.
        constexpr int kLeast = 8;
        QSize fitted = viewer::FitSize(pictureSize, size());
        fitted.setWidth(std::max(fitted.width(), std::min(kLeast, width())));
        fitted.setHeight(std::max(fitted.height(), std::min(kLeast, height())));
        return QRect(QPoint(0, 0), fitted);
    }
    // Scales a picture point by the display size over the picture size. With a 640-pixel-wide
    // picture shown 320 wide, x 100 becomes 50. paintEvent only calls this once displayRect is
    // non-empty, which rules out a zero picture size.
    QPointF toDisplay(QPoint p) const
    {
        const QRect d = displayRect();
        return QPointF(d.x() + double(p.x()) * d.width() / pictureSize.width(),
                       d.y() + double(p.y()) * d.height() / pictureSize.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QRect d = displayRect();
        if (picture.isNull() || d.isEmpty())
            return;
        // Nearest-neighbour scaling keeps each grey level as a solid block instead of blending
        // neighbours into levels the picture does not have.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(d, picture);
        if (!guidesVisible)
            return;
        p.setPen(QPen(Qt::yellow, 2, Qt::DashLine));
        for (const QLine& l : guides)
            p.drawLine(toDisplay(l.p1()), toDisplay(l.p2()));
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasUrls())
            e->acceptProposedAction();
    }
    // Only the first URL counts, and only if it is a local file. Without a dropped handler the
    // drop is not accepted.
    void dropEvent(QDropEvent* e) override
    {
        const QList<QUrl> urls = e->mimeData()->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile() && dropped) {
            e->acceptProposedAction();
            dropped(urls.first().toLocalFile());
        }
    }
};

namespace {

// A vertical scroll bar kept 24 pixels high beside its box, which steps the box value up and down
// within [min, max].
QScrollBar* MakeScroll(QWidget* parent, const QString& name, int min, int max)
{
    auto* s = new QScrollBar(Qt::Vertical, parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setFixedHeight(24);
    return s;
}

QLineEdit* MakeBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(70);
    return e;
}

} // namespace

// With CustomizeWindowHint, only the title, minimise and maximise hints are shown, so the window
// has no close button. It is hidden with the Close command or Toggle.
frmHistgram::frmHistgram(ImageArea& images, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint),
      m_images(images)
{
    setObjectName(QStringLiteral("frmHistgram"));
    setWindowTitle(QStringLiteral("Histgram"));
    resize(900, 640);

    menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* windows = menuBar()->addMenu(QStringLiteral("&Windws"));
    // These actions call setLayoutIndex directly, so the m_busy guard in ClickCommandMenu does not
    // apply to them.
    windows->addAction(QStringLiteral("Tile Windows &Horizontally"), this, [this] { setLayoutIndex(0); });
    windows->addAction(QStringLiteral("Tile Windows &Vertically"), this, [this] { setLayoutIndex(1); });
    buildToolbar();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(2, 2, 2, 2);
    auto* nav = new QWidget(central);
    nav->setObjectName(QStringLiteral("picNavi"));
    nav->setFixedWidth(230);
    buildNavigation(nav);
    row->addWidget(nav);

    m_split = new QSplitter(Qt::Vertical, central);
    m_split->setObjectName(QStringLiteral("picSplit"));
    m_split->setChildrenCollapsible(false);
    m_split->setStyleSheet(QStringLiteral("QSplitter::handle:pressed { background: black; }"));
    imgDesign = new HistogramPicture(m_split);
    // Mouse events on the picture go to eventFilter before the widget sees them.
    imgDesign->installEventFilter(this);
    imgDesign->dropped = [this](const QString& f) { DropFile(f); };
    m_chartArea = new QWidget(m_split);
    auto* charts = new QVBoxLayout(m_chartArea);
    charts->setContentsMargins(0, 0, 0, 0);
    // Only one chart is visible at a time: the data chart, or the profile chart, which also holds
    // the area histogram.
    m_charts = new QStackedWidget(m_chartArea);
    chScanXData = new HistogramChart(m_charts);
    chScanXData->setObjectName(QStringLiteral("chScanXData"));
    // The data chart shows raw grey levels, 0 to 255.
    chScanXData->setFullScale(255);
    chScanXProfile = new HistogramChart(m_charts);
    chScanXProfile->setObjectName(QStringLiteral("chScanXProfile"));
    m_charts->addWidget(chScanXData);
    m_charts->addWidget(chScanXProfile);
    charts->addWidget(m_charts);
    m_split->setStretchFactor(0, 3);
    m_split->setStretchFactor(1, 2);
    row->addWidget(m_split, 1);
    setCentralWidget(central);

    // Load: layout 0, mode 0, empty boxes, one Refresh without a picture, the data chart shown.
    for (QLineEdit* b : txtPositonItem)
        b->clear();
    for (QLineEdit* b : txtAreaItem)
        b->clear();
    // The order matters. setLayoutIndex needs the toolbar actions and m_charts built above, and
    // Refresh runs before any picture is taken in, so it only clears the current chart.
    setLayoutIndex(0);
    setMode(ScanMode::Horizontal);
    Refresh();
    optHist[0]->setChecked(true);
    showChartChoice();
}

void frmHistgram::buildToolbar()
{
    // Each action passes its key to ClickCommandMenu. The SRP_ actions fill m_modeActions in
    // toolbar order, which must match the values of ScanMode, because setMode compares the index
    // with the enum value. The Window_ actions fill m_layoutActions in the order setLayoutIndex
    // maps through buttonOf.
    tlbCmd = addToolBar(QStringLiteral("Commands"));
    tlbCmd->setObjectName(QStringLiteral("tlbCmd"));
    tlbCmd->setMovable(false);
    const struct {
        const char* text;
        const char* key;
    } buttons[] = {
        {"Open", "Open"},
        {"Save", "Save"},
        {"Horizontally", "SRP_Horizontally"},
        {"Vertically", "SRP_Vertically"},
        {"Histgram", "SRP_Histgram"},
        {"Image", "Window_Image"},
        {"Tile Windows &Horizontally", "Window_Horizontally"},
        {"Tile Windows &Vertically", "Window_Vertically"},
        {"Chart", "Window_Histgram"},
        {"Close", "Close"},
    };
    int mode = 0;
    int layout = 0;
    for (const auto& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = tlbCmd->addAction(QString::fromLatin1(b.text));
        a->setData(key);
        a->setObjectName(QStringLiteral("tlb_") + key);
        if (key.startsWith(QStringLiteral("SRP_"))) {
            a->setCheckable(true);
            m_modeActions[mode++] = a;
        } else if (key.startsWith(QStringLiteral("Window_"))) {
            a->setCheckable(true);
            m_layoutActions[layout++] = a;
        }
        connect(a, &QAction::triggered, this, [this, key] { ClickCommandMenu(key); });
    }
}

void frmHistgram::buildNavigation(QWidget* nav)
{
    auto* col = new QVBoxLayout(nav);
    col->setContentsMargins(0, 0, 0, 0);

    auto* images = new QGroupBox(QStringLiteral("Image"), nav);
    auto* il = new QGridLayout(images);
    for (int i = 0; i < 2; ++i) {
        optImage[i] = new QRadioButton(QStringLiteral("Image&%1").arg(i + 1), images);
        optImage[i]->setObjectName(QStringLiteral("optImage%1").arg(i));
        // A press on either radio button is handled in eventFilter, so clicking the button that is
        // already checked still takes its picture in again.
        optImage[i]->installEventFilter(this);
        il->addWidget(optImage[i], 0, i);
    }
    optImage[0]->setChecked(true);
    const char* infoNames[] = {"Width", "Height", "Depth"};
    for (int i = 0; i < 3; ++i) {
        il->addWidget(new QLabel(QString::fromLatin1(infoNames[i]), images), i + 1, 0);
        lbllInfoItem[i] = new QLabel(images);
        lbllInfoItem[i]->setObjectName(QStringLiteral("lbllInfoItem%1").arg(i));
        il->addWidget(lbllInfoItem[i], i + 1, 1);
    }
    col->addWidget(images);

    fraPositon = new QGroupBox(QStringLiteral("&Positon"), nav);
    auto* pl = new QGridLayout(fraPositon);
    const char* posNames[] = {"Left", "Top"};
    for (int i = 0; i < 2; ++i) {
        pl->addWidget(new QLabel(QString::fromLatin1(posNames[i]), fraPositon), i, 0);
        txtPositonItem[i] = MakeBox(fraPositon, QStringLiteral("txtPositonItem%1").arg(i));
        // Ranges of 0..0 until setPictureSize gives a picture's real extent.
        vsbPositonItem[i] = MakeScroll(fraPositon, QStringLiteral("vsbPositonItem%1").arg(i), 0, 0);
        pl->addWidget(txtPositonItem[i], i, 1);
        pl->addWidget(vsbPositonItem[i], i, 2);
        connect(vsbPositonItem[i], &QScrollBar::valueChanged, this, [this, i] { positionScrolled(i); });
        connect(txtPositonItem[i], &QLineEdit::editingFinished, this, [this, i] { positionConfirmed(i); });
    }
    col->addWidget(fraPositon);

    fraArea = new QGroupBox(QStringLiteral("&Area"), nav);
    auto* al = new QGridLayout(fraArea);
    const char* areaNames[] = {"Left", "Top", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        al->addWidget(new QLabel(QString::fromLatin1(areaNames[i]), fraArea), i, 0);
        txtAreaItem[i] = MakeBox(fraArea, QStringLiteral("txtAreaItem%1").arg(i));
        // Left and top start at 0..0, width and height at 1..1: an area is never narrower than one
        // pixel.
        vsbAreaItem[i] = MakeScroll(fraArea, QStringLiteral("vsbAreaItem%1").arg(i), i < 2 ? 0 : 1, i < 2 ? 0 : 1);
        al->addWidget(txtAreaItem[i], i, 1);
        al->addWidget(vsbAreaItem[i], i, 2);
        connect(vsbAreaItem[i], &QScrollBar::valueChanged, this, [this, i] { areaScrolled(i); });
        connect(txtAreaItem[i], &QLineEdit::editingFinished, this, [this, i] { areaConfirmed(i); });
    }
    col->addWidget(fraArea);

    auto* band = new QGroupBox(QStringLiteral("&SRP"), nav);
    auto* bl = new QGridLayout(band);
    const char* bandNames[] = {"Min", "Max", "Average"};
    for (int i = 0; i < 3; ++i) {
        bl->addWidget(new QLabel(QString::fromLatin1(bandNames[i]), band), i, 0);
        txtHistItem[i] = MakeBox(band, QStringLiteral("txtHistItem%1").arg(i));
        bl->addWidget(txtHistItem[i], i, 1);
        if (i < 2) {
            vsbHistItem[i] = MakeScroll(band, QStringLiteral("vsbHistItem%1").arg(i), 0, 255);
            bl->addWidget(vsbHistItem[i], i, 2);
            connect(vsbHistItem[i], &QScrollBar::valueChanged, this, [this, i] { bandScrolled(i); });
            connect(txtHistItem[i], &QLineEdit::editingFinished, this, [this, i] { bandConfirmed(i); });
        }
    }
    txtHistItem[2]->setReadOnly(true);
    // Quietly, because bandScrolled would call Refresh, and Refresh uses widgets that are not
    // built yet at this point.
    setScrollQuietly(vsbHistItem[1], 255);
    txtHistItem[0]->setText(QStringLiteral("0"));
    txtHistItem[1]->setText(QStringLiteral("255"));
    const char* bandLabels[] = {"CONT", "PCS"};
    for (int i = 0; i < 2; ++i) {
        bl->addWidget(new QLabel(QString::fromLatin1(bandLabels[i]), band), 3 + i, 0);
        lblHistItem[i] = new QLabel(band);
        lblHistItem[i]->setObjectName(QStringLiteral("lblHistItem%1").arg(i));
        bl->addWidget(lblHistItem[i], 3 + i, 1);
    }
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), band);
    refresh->setObjectName(QStringLiteral("cmdHist"));
    auto* reset = new QPushButton(QStringLiteral("reset"), band);
    reset->setObjectName(QStringLiteral("cmdReset"));
    bl->addWidget(refresh, 5, 0);
    bl->addWidget(reset, 5, 1);
    connect(refresh, &QPushButton::clicked, this, &frmHistgram::Refresh);
    // Restores the full band 0..255 and shows the unpainted picture. There is no Refresh, so the
    // charts keep their values.
    connect(reset, &QPushButton::clicked, this, [this] {
        txtHistItem[1]->setText(QStringLiteral("255"));
        txtHistItem[0]->setText(QStringLiteral("0"));
        setScrollQuietly(vsbHistItem[1], 255);
        setScrollQuietly(vsbHistItem[0], 0);
        PaintThresholds(255, 0);
    });
    col->addWidget(band);

    fraAperture = new QGroupBox(QStringLiteral("&Aperture Size"), nav);
    auto* apl = new QHBoxLayout(fraAperture);
    const char* apertures[] = {"1x1", "3x3", "3x5", "5x5"};
    for (int i = 0; i < 4; ++i) {
        optAperture[i] = new QRadioButton(QString::fromLatin1(apertures[i]), fraAperture);
        optAperture[i]->setObjectName(QStringLiteral("optAperture%1").arg(i));
        apl->addWidget(optAperture[i]);
    }
    optAperture[0]->setChecked(true);
    // toggled fires for the radio button that is switched off and for the one that is switched on.
    // Acting only on `on` gives a single Refresh per change.
    for (QRadioButton* o : optAperture)
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Refresh();
        });
    col->addWidget(fraAperture);

    auto* chart = new QGroupBox(QStringLiteral("Chart"), nav);
    auto* cl = new QHBoxLayout(chart);
    optHist[0] = new QRadioButton(QStringLiteral("&Measure"), chart);
    optHist[1] = new QRadioButton(QStringLiteral("&Profile"), chart);
    for (int i = 0; i < 2; ++i) {
        optHist[i]->setObjectName(QStringLiteral("optHist%1").arg(i));
        cl->addWidget(optHist[i]);
        connect(optHist[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showChartChoice();
        });
    }
    col->addWidget(chart);
    col->addStretch(1);
}

// ---- commands and layouts ---------------------------------------------------------------

void frmHistgram::Toggle(QWidget* mainWindow, int rightMargin)
{
    // A second call hides the window. When shown, its top is aligned with the main window's top
    // and its right edge sits rightMargin inside the main window's right edge. Example: main
    // window at left 100, 1200 wide, this window 900 wide, margin 20 gives left 100+1200-900-20 =
    // 380. If the main window is not wider than this one, the left edges are aligned instead.
    if (isVisible()) {
        hide();
        return;
    }
    if (mainWindow) {
        const QRect m = mainWindow->frameGeometry();
        const int w = frameGeometry().width();
        const int left = m.width() > w ? m.left() + m.width() - w - rightMargin : m.left();
        move(left, m.top());
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void frmHistgram::ClickCommandMenu(const QString& key)
{
    // A command that arrives while another is still running is dropped, and the toolbar stays
    // disabled for the same span.
    if (m_busy)
        return;
    m_busy = true;
    tlbCmd->setEnabled(false);
    if (key == QLatin1String("Open")) {
        const int v = viewerForOperations();
        optImage[v]->setChecked(true);
        m_images.fncBitmapLoad(v);
        // Taken in whether or not the load worked. TakeInViewer clears the window when the viewer
        // holds no picture.
        TakeInViewer(v);
    } else if (key == QLatin1String("Save")) {
        const int v = viewerForOperations();
        optImage[v]->setChecked(true);
        m_images.fncBitmapSave(v);
    } else if (key == QLatin1String("SRP_Horizontally")) {
        setMode(ScanMode::Horizontal);
        Refresh();
    } else if (key == QLatin1String("SRP_Vertically")) {
        setMode(ScanMode::Vertical);
        Refresh();
    } else if (key == QLatin1String("SRP_Histgram")) {
        setMode(ScanMode::Area);
        Refresh();
    } else if (key == QLatin1String("Window_Image")) {
        setLayoutIndex(2);
    } else if (key == QLatin1String("Window_Horizontally")) {
        setLayoutIndex(0);
    } else if (key == QLatin1String("Window_Vertically")) {
        setLayoutIndex(1);
    } else if (key == QLatin1String("Window_Histgram")) {
        setLayoutIndex(3);
    } else if (key == QLatin1String("Close")) {
        hide();
    }
    tlbCmd->setEnabled(true);
    // Close has just hidden the window, and focus is only given back while it is visible.
    if (isVisible())
        tlbCmd->setFocus();
    m_busy = false;
}

void frmHistgram::setMode(ScanMode mode)
{
    // Area mode swaps the position and aperture frames for the area frame. Checking optHist
    // switches the chart through its toggled handler: the profile chart for the area histogram,
    // the data chart otherwise.
    m_mode = mode;
    const bool area = mode == ScanMode::Area;
    fraArea->setVisible(area);
    fraPositon->setVisible(!area);
    fraAperture->setVisible(!area);
    optHist[area ? 1 : 0]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        m_modeActions[i]->setChecked(i == static_cast<int>(mode));
}

void frmHistgram::setLayoutIndex(int layout)
{
    // layout must be 0 to 3. In layout 0 the picture sits above the charts, in 1 they sit side by
    // side, in 2 only the picture shows and in 3 only the charts.
    m_layout = layout;
    static const int buttonOf[] = {1, 2, 0, 3}; // toolbar order: Image, Horizontally, Vertically, Chart
    for (int i = 0; i < 4; ++i)
        m_layoutActions[i]->setChecked(i == buttonOf[layout]);
    m_split->setOrientation(layout == 1 ? Qt::Horizontal : Qt::Vertical);
    imgDesign->setVisible(layout != 3);
    m_chartArea->setVisible(layout != 2);
    showChartChoice();
}

void frmHistgram::showChartChoice()
{
    m_charts->setCurrentWidget(optHist[1]->isChecked() ? chScanXProfile : chScanXData);
}

int frmHistgram::viewerForOperations() const
{
    // The viewer currently taken in wins; before any is taken in, the checked radio button
    // decides.
    if (m_viewer >= 0)
        return m_viewer;
    return optImage[1]->isChecked() ? 1 : 0;
}

const QImage& frmHistgram::displayPicture() const { return imgDesign->picture; }

bool frmHistgram::guidesVisible() const { return imgDesign->guidesVisible; }

// Returned by value: changing the result does not move the lines drawn.
std::array<QLine, 4> frmHistgram::guides() const { return imgDesign->guides; }

// ---- taking in a picture ----------------------------------------------------------------

void frmHistgram::setPictureSize(int width, int height, int depth)
{
    // A size of zero or less blanks its label. A size that is not whole leaves the scroll-bar
    // ranges of the previous picture in place. The blockers stop a range change that clamps a
    // value from calling Refresh through the scroll bars' handlers.
    m_width = width;
    m_height = height;
    lbllInfoItem[0]->setText(width > 0 ? QString::number(width) : QString());
    lbllInfoItem[1]->setText(height > 0 ? QString::number(height) : QString());
    lbllInfoItem[2]->setText(depth > 0 ? QString::number(depth) : QString());
    imgDesign->pictureSize = width > 0 && height > 0 ? QSize(width, height) : QSize();
    if (width <= 0 || height <= 0)
        return;
    for (QScrollBar* s : {vsbPositonItem[0], vsbAreaItem[0]}) {
        const QSignalBlocker quiet(s);
        // Positions run from 0 to width-1, while area widths run from 1 to width.
        s->setRange(0, width - 1);
    }
    for (QScrollBar* s : {vsbPositonItem[1], vsbAreaItem[1]}) {
        const QSignalBlocker quiet(s);
        s->setRange(0, height - 1);
    }
    {
        const QSignalBlocker quiet(vsbAreaItem[2]);
        vsbAreaItem[2]->setRange(1, width);
    }
    const QSignalBlocker quiet(vsbAreaItem[3]);
    vsbAreaItem[3]->setRange(1, height);
}

void frmHistgram::TakeInViewer(int viewer)
{
    // The old guides and chart rows go before anything new is read, so a failed take-in shows
    // nothing stale.
    imgDesign->guidesVisible = false;
    chScanXData->clearRows(1);
    chScanXProfile->clearRows(1);
    // An index outside 0..1, or a viewer without a picture, clears the window instead.
    if (viewer < 0 || viewer > 1 || !m_images.hasPicture(viewer))
        viewer = -1;
    m_work.clear();
    m_pic = GreyPicture();
    if (viewer < 0) {
        statusBar()->clearMessage();
        m_base = QImage();
        imgDesign->picture = QImage();
        m_viewer = -1;
        setPictureSize(0, 0, 0);
        imgDesign->update();
        return;
    }
    // Measurement and PaintBand work on these bytes, so a later change to the viewer is only seen
    // after the next take-in.
    m_work = m_images.state().ImageBytes[viewer];
    m_pic = ReadGreyPicture(m_work);
    // Shown, not measured: say why, rather than leave the figures silently empty.
    if (m_pic.valid)
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(QStringLiteral("No measurement: ") + m_pic.error);
    QString refusal;
    // Decoding is separate from measuring, so a picture may be shown but not measured, or measured
    // but not shown. When both fail, this message replaces the previous one.
    m_base = BytesToPicture(m_work, &refusal);
    if (m_base.isNull())
        statusBar()->showMessage(QStringLiteral("The picture cannot be shown: ") + refusal);
    imgDesign->picture = m_base;
    const ImageGeometry& g = m_images.state().ImageInfo[viewer];
    setPictureSize(g.width, g.height, m_images.pictureBits(viewer));

    // A sum of zero means no area has been set yet.
    int sum = 0;
    for (QLineEdit* b : txtAreaItem)
        sum += boxValue(b);
    if (sum == 0) {
        // Written as decimals: the scroll bars below round them, halves to even.
        txtAreaItem[0]->setText(QString::number(m_width / 4.0));
        // Example for 640 by 480: an area at 160,120 of 320 by 240, and a position of 320,240.
        txtAreaItem[1]->setText(QString::number(m_height / 4.0));
        txtAreaItem[2]->setText(QString::number(m_width / 2.0));
        txtAreaItem[3]->setText(QString::number(m_height / 2.0));
        txtPositonItem[0]->setText(QString::number(m_width / 2.0));
        txtPositonItem[1]->setText(QString::number(m_height / 2.0));
    }
    m_viewer = viewer;
    optImage[viewer]->setChecked(true);
    // Each box passes through its scroll bar, which clamps it to the new picture's range, and the
    // clamped value is written back. A width of 800 left from a larger picture becomes 640 on a
    // 640-pixel-wide one.
    for (int i = 0; i < 4; ++i) {
        setScrollQuietly(vsbAreaItem[i], boxValue(txtAreaItem[i]));
        txtAreaItem[i]->setText(QString::number(vsbAreaItem[i]->value()));
    }
    for (int i = 0; i < 2; ++i) {
        setScrollQuietly(vsbPositonItem[i], boxValue(txtPositonItem[i]));
        txtPositonItem[i]->setText(QString::number(vsbPositonItem[i]->value()));
    }
    imgDesign->update();
    Refresh();
}

void frmHistgram::DropFile(const QString& file)
{
    // A drop loads into the viewer taken in, or into the first one if none is.
    const int v = m_viewer >= 0 ? m_viewer : 0;
    m_images.fncBitmapLoad2(v, file);
    TakeInViewer(v);
}

void frmHistgram::CaptureEnded()
{
    // Only a measurement asked for with F9 while a capture was running is waiting here. It is
    // cleared before it runs, so one capture end measures once.
    if (!m_measureAfterCapture)
        return;
    const bool image2 = *m_measureAfterCapture;
    m_measureAfterCapture.reset();
    MeasureMiddle(image2);
}

void frmHistgram::MeasureMiddle(bool image2)
{
    // ClickCommandMenu is dropped while m_busy is set, so the toolbar state is set here as well.
    m_modeActions[2]->setChecked(true);
    TakeInViewer(image2 ? 1 : 0);
    ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    // No picture taken in: the area boxes keep their values.
    if (m_viewer < 0)
        return;
    // Typed as decimals and confirmed, which rounds them halves to even.
    const double values[4] = {m_width / 4.0, m_height / 4.0, m_width / 2.0, m_height / 2.0};
    // Each axis sets its position before its size, so the size is clipped in ApplyArea against the
    // new left or top. Each areaConfirmed ends in its own Refresh.
    for (int i : {0, 2, 1, 3}) {
        txtAreaItem[i]->setText(QString::number(values[i]));
        areaConfirmed(i);
    }
}

// ---- Refresh ----------------------------------------------------------------------------

void frmHistgram::Refresh()
{
    // Which chart was showing is noted before the current one is cleared, so the line modes can
    // keep the user's choice.
    const bool dataShown = m_charts->currentWidget() == chScanXData;
    HistogramChart* current = optHist[1]->isChecked() ? chScanXProfile : chScanXData;
    current->clearRows(640);
    imgDesign->guidesVisible = false;
    const bool shown = !imgDesign->picture.isNull();
    // The band from the boxes, used for the percentages of the line profile.
    const int min = boxValue(txtHistItem[0]);
    const int max = boxValue(txtHistItem[1]);

    if (m_mode == ScanMode::Area) {
        // The area comes from the scroll bars, whose values are clamped to the picture, not from
        // the boxes, which may hold text that has not been confirmed.
        const int l = vsbAreaItem[0]->value();
        const int t = vsbAreaItem[1]->value();
        const int w = vsbAreaItem[2]->value();
        const int h = vsbAreaItem[3]->value();
        if (shown)
            drawAreaGuides();
        int average = 0;
        if (m_pic.valid) {
            const AreaStats a = AreaHistogram(m_pic, m_work, l, t, w, h);
            std::vector<double> bars(256, 0.0);
            // Without histogram bars the chart gets 256 zeros rather than keeping the previous
            // area's bars.
            if (a.bars)
                bars.assign(a.bars->begin(), a.bars->end());
            chScanXProfile->setValues(std::move(bars));
            // The area's own min and max replace the band. The scroll bars are set quietly so
            // bandScrolled does not start another Refresh.
            txtHistItem[0]->setText(QString::number(a.min));
            txtHistItem[1]->setText(QString::number(a.max));
            setScrollQuietly(vsbHistItem[0], a.min);
            setScrollQuietly(vsbHistItem[1], a.max);
            lblHistItem[0]->setText(a.cont);
            // Without a value the label keeps its previous text.
            if (a.pcs)
                lblHistItem[1]->setText(*a.pcs);
            average = a.average;
        }
        txtHistItem[2]->setText(QString::number(average));
        m_charts->setCurrentWidget(chScanXProfile);
    } else {
        const int x = boxValue(txtPositonItem[0]);
        const int y = boxValue(txtPositonItem[1]);
        if (shown) {
            // Lines across the whole picture through the chosen point, held in picture
            // coordinates.
            imgDesign->guides[0] = QLine(x, 0, x, m_height);
            imgDesign->guides[1] = QLine(0, y, m_width, y);
            imgDesign->guides[2] = imgDesign->guides[0];
            imgDesign->guides[3] = imgDesign->guides[1];
            imgDesign->guidesVisible = true;
        }
        if (m_pic.valid) {
            Aperture ap = Aperture::A1x1;
            // The radio buttons are in the order of the Aperture values, and the last checked one
            // wins.
            for (int i = 0; i < 4; ++i)
                if (optAperture[i]->isChecked())
                    ap = static_cast<Aperture>(i);
            const std::vector<int> means = ScanProfile(m_pic, m_work, m_mode, x, y, ap);
            std::vector<double> data(means.begin(), means.end());
            std::vector<double> profile(means.size());
            // The data chart gets the raw means, and the profile chart each mean placed in the
            // band through BandPercent.
            for (size_t i = 0; i < means.size(); ++i)
                profile[i] = BandPercent(means[i], min, max);
            chScanXData->setValues(std::move(data));
            chScanXProfile->setValues(std::move(profile));
        }
        m_charts->setCurrentWidget(dataShown ? chScanXData : chScanXProfile);
    }
    // In area mode these are the area's min and max, just written into the boxes.
    PaintThresholds(boxValue(txtHistItem[1]), boxValue(txtHistItem[0]));
    imgDesign->update();
}

// The arguments are in the order max, min. Nothing changes while the picture cannot be measured or
// shown.
void frmHistgram::PaintThresholds(int max, int min)
{
    if (!m_pic.valid || m_base.isNull())
        return;
    // The full band 0..255 paints nothing, so the unpainted picture is shown.
    if (min <= 0 && max >= 255) {
        imgDesign->picture = m_base;
    } else if (m_base.format() == QImage::Format_Indexed8 && m_base.colorCount() >= m_pic.paletteCount) {
        // The decoded picture takes the painted palette directly; decoding the whole file
        // again would only rebuild the same pixels.
        QImage painted = m_base;
        // Palette entries are treated as grey levels: indices below min turn red and indices above
        // max turn blue. With a band of 50..200, entry 49 is red, entries 50 to 200 keep their
        // colour and entry 201 is blue.
        QList<QRgb> colours = painted.colorTable();
        for (int i = 0; i < colours.size(); ++i) {
            if (i < min)
                colours[i] = qRgb(255, 0, 0);
            else if (i > max)
                colours[i] = qRgb(0, 0, 255);
        }
        painted.setColorTable(colours);
        imgDesign->picture = painted;
    } else {
        // For any other format the painted file bytes are decoded again.
        imgDesign->picture = BytesToPicture(PaintBand(m_work, max, min));
    }
    imgDesign->update();
}

// ---- boxes and scroll bars --------------------------------------------------------------

void frmHistgram::setScrollQuietly(QScrollBar* bar, int value)
{
    // valueChanged is suppressed, but QScrollBar still clamps the value to its range, so callers
    // read value() back to learn what was kept.
    const QSignalBlocker quiet(bar);
    bar->setValue(value);
}

int frmHistgram::boxValue(QLineEdit* box) const
{
    // Example: "12.5" gives 12, because viewer::Round takes halves to even. Empty text, text that
    // is not a number, infinity and NaN all give 0. The clamp to ±1e9 keeps the cast to int in
    // range.
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? static_cast<int>(std::clamp<double>(viewer::Round(v), -1e9, 1e9)) : 0;
}

void frmHistgram::positionScrolled(int index)
{
    // The position frame is hidden in area mode, so only the line modes drive this handler in
    // practice.
    txtPositonItem[index]->setText(QString::number(vsbPositonItem[index]->value()));
    showPositionLines();
    // A vertical scan runs through x (index 0) and a horizontal one through y (index 1). Moving
    // the other coordinate only moves its guide line.
    const bool movesLine = m_mode == ScanMode::Area || (m_mode == ScanMode::Vertical && index == 0) ||
                           (m_mode == ScanMode::Horizontal && index == 1);
    if (movesLine)
        Refresh();
}

void frmHistgram::positionConfirmed(int index)
{
    QScrollBar* bar = vsbPositonItem[index];
    // setValue emits valueChanged only when the value differs, and positionScrolled does the rest.
    // An unchanged value only rewrites the box.
    const int v = std::clamp(boxValue(txtPositonItem[index]), bar->minimum(), bar->maximum());
    txtPositonItem[index]->setText(QString::number(v));
    if (v != bar->value())
        bar->setValue(v);
}

void frmHistgram::showPositionLines()
{
    imgDesign->guidesVisible = false;
    if (imgDesign->picture.isNull()) {
        imgDesign->update();
        return;
    }
    // Kept below the picture's extent so a line is drawn inside it. The lower bound is left to the
    // scroll bars.
    const int x = std::min(boxValue(txtPositonItem[0]), m_width - 1);
    const int y = std::min(boxValue(txtPositonItem[1]), m_height - 1);
    imgDesign->guides[0] = QLine(x, 0, x, m_height);
    imgDesign->guides[1] = QLine(0, y, m_width, y);
    imgDesign->guides[2] = imgDesign->guides[0];
    imgDesign->guides[3] = imgDesign->guides[1];
    imgDesign->guidesVisible = true;
    imgDesign->update();
}

void frmHistgram::areaScrolled(int index)
{
    // During a drag the boxes lead, and pictureReleased sets the bars quietly from them
    // afterwards.
    if (m_areaDragging)
        return;
    const int boxed = boxValue(txtAreaItem[index]);
    // A box with focus that differs by more than 3 holds a typed value not yet confirmed: one
    // arrow click would overwrite it. Example: typed 300, bar at 100, click to 101 gives a
    // difference of 199, so 300 is confirmed instead.
    if (std::abs(vsbAreaItem[index]->value() - boxed) > 3 && txtAreaItem[index]->hasFocus()) {
        areaConfirmed(index);
        return;
    }
    txtAreaItem[index]->setText(QString::number(vsbAreaItem[index]->value()));
    ApplyArea(index);
}

void frmHistgram::areaConfirmed(int index)
{
    QScrollBar* bar = vsbAreaItem[index];
    // Clamped to the scroll bar's range, so a left of 900 on a 640-pixel-wide picture becomes 639.
    const int v = std::clamp(boxValue(txtAreaItem[index]), bar->minimum(), bar->maximum());
    txtAreaItem[index]->setText(QString::number(v));
    setScrollQuietly(bar, v);
    ApplyArea(index);
}

void frmHistgram::ApplyArea(int index)
{
    imgDesign->guidesVisible = false;
    // No picture shown: the boxes are not clipped and Refresh is not run.
    if (imgDesign->picture.isNull())
        return;
    // Index 0 (left) and 2 (width) clip against the width; index 1 (top) and 3 (height) against
    // the height.
    const bool horizontal = index == 0 || index == 2;
    const int extent = horizontal ? m_width : m_height;
    QLineEdit* posBox = txtAreaItem[horizontal ? 0 : 1];
    QLineEdit* sizeBox = txtAreaItem[horizontal ? 2 : 3];
    int pos = boxValue(posBox);
    int size = boxValue(sizeBox);
    if (pos > extent - 1)
        pos = extent - 1;
    // Example: width 640, left 600, width 100: 700 exceeds 639, so the width becomes 40 and the
    // area ends at 640.
    if (pos + size > extent - 1)
        size = extent - pos;
    posBox->setText(QString::number(pos));
    sizeBox->setText(QString::number(size));
    setScrollQuietly(vsbAreaItem[horizontal ? 0 : 1], pos);
    setScrollQuietly(vsbAreaItem[horizontal ? 2 : 3], size);
    drawAreaGuides();
    Refresh();
}

void frmHistgram::drawAreaGuides()
{
    // From the boxes, which during a drag run ahead of the scroll bars.
    const int l = boxValue(txtAreaItem[0]);
    const int t = boxValue(txtAreaItem[1]);
    const int w = boxValue(txtAreaItem[2]);
    const int h = boxValue(txtAreaItem[3]);
    imgDesign->guides[0] = QLine(l, t, l, t + h);
    imgDesign->guides[1] = QLine(l, t, l + w, t);
    imgDesign->guides[2] = QLine(l + w, t, l + w, t + h);
    imgDesign->guides[3] = QLine(l, t + h, l + w, t + h);
    imgDesign->guidesVisible = true;
    imgDesign->update();
}

void frmHistgram::bandScrolled(int index)
{
    txtHistItem[index]->setText(QString::number(vsbHistItem[index]->value()));
    afterBandChange();
}

void frmHistgram::bandConfirmed(int index)
{
    QScrollBar* bar = vsbHistItem[index];
    // The bar's setValue emits valueChanged when the value differs, and bandScrolled then
    // refreshes.
    const int v = std::clamp(boxValue(txtHistItem[index]), 0, 255);
    txtHistItem[index]->setText(QString::number(v));
    if (v != bar->value())
        bar->setValue(v);
}

void frmHistgram::afterBandChange()
{
    // In area mode with a measurable picture, Refresh writes the area's min and max back into the
    // band boxes before the painting below reads them.
    if (!imgDesign->picture.isNull())
        Refresh();
    PaintThresholds(boxValue(txtHistItem[1]), boxValue(txtHistItem[0]));
}

// ---- mouse and keys ---------------------------------------------------------------------

QPoint frmHistgram::toPicture(QPoint d, bool halfEven) const
{
    // Scales a display point by the picture size over the display size. With a 641-pixel-wide
    // picture shown 320 wide, x 1 gives 2.003, which becomes 2 either way. halfEven rounds with
    // viewer::Round; otherwise the value is cut toward zero.
    const QRect r = imgDesign->displayRect();
    if (r.isEmpty())
        return {};
    const double x = double(d.x()) * m_width / r.width();
    const double y = double(d.y()) * m_height / r.height();
    if (halfEven)
        return QPoint(viewer::Round(x), viewer::Round(y));
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

void frmHistgram::picturePressed(QPoint d)
{
    // Beside the picture (the display area is larger than it) a press means nothing: it would
    // start an area or a position outside the picture.
    if (imgDesign->picture.isNull() || !imgDesign->displayRect().contains(d))
        return;
    // A press in area mode starts a drag from this display point, with all four guides collapsed
    // onto it.
    if (m_mode == ScanMode::Area) {
        m_areaDragging = true;
        m_dragStart = d;
        const QPoint p = toPicture(d, false);
        imgDesign->guides.fill(QLine(p, p));
        imgDesign->guidesVisible = true;
        imgDesign->update();
        return;
    }
    const QPoint p = toPicture(d, true);
    // The bars clamp the point, and the boxes copy the clamped values.
    setScrollQuietly(vsbPositonItem[0], p.x());
    setScrollQuietly(vsbPositonItem[1], p.y());
    txtPositonItem[0]->setText(QString::number(vsbPositonItem[0]->value()));
    txtPositonItem[1]->setText(QString::number(vsbPositonItem[1]->value()));
    Refresh();
}

void frmHistgram::pictureDragged(QPoint d)
{
    if (!m_areaDragging)
        return;
    const QRect r = imgDesign->displayRect();
    // The end is held inside the displayed picture, so dragging out of it stops the area at the
    // picture's edge.
    const QPoint end(std::clamp(d.x(), 0, r.width() - 1), std::clamp(d.y(), 0, r.height() - 1));
    const QRect band = QRect(m_dragStart, end).normalized();
    const QPoint tl = toPicture(band.topLeft(), false);
    // The size is the display distance scaled to picture pixels. A zero size is shown as 1, the
    // least the width and height scroll bars allow.
    const QPoint size =
        toPicture(QPoint(std::abs(end.x() - m_dragStart.x()), std::abs(end.y() - m_dragStart.y())), false);
    txtAreaItem[0]->setText(QString::number(tl.x()));
    txtAreaItem[1]->setText(QString::number(tl.y()));
    txtAreaItem[2]->setText(QString::number(size.x() <= 0 ? 1 : size.x()));
    txtAreaItem[3]->setText(QString::number(size.y() <= 0 ? 1 : size.y()));
    drawAreaGuides();
}

void frmHistgram::pictureReleased(QPoint d)
{
    if (!m_areaDragging)
        return;
    // The release point counts as the last move. Only now do the scroll bars, which Refresh reads
    // in area mode, take the boxes' values.
    pictureDragged(d);
    for (int i = 0; i < 4; ++i)
        setScrollQuietly(vsbAreaItem[i], boxValue(txtAreaItem[i]));
    m_areaDragging = false;
    Refresh();
}

bool frmHistgram::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == imgDesign) {
        // Only a mouse event is one: the picture also gets paint, resize and other events.
        auto mouse = [e] { return static_cast<QMouseEvent*>(e); };
        // Returning true keeps the picture widget from handling the mouse event itself. A
        // double-click only hides the guides.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (mouse()->button() == Qt::LeftButton)
                picturePressed(mouse()->position().toPoint());
            return true;
        case QEvent::MouseMove:
            if (mouse()->buttons() & Qt::LeftButton)
                pictureDragged(mouse()->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse()->button() == Qt::LeftButton)
                pictureReleased(mouse()->position().toPoint());
            return true;
        case QEvent::MouseButtonDblClick:
            imgDesign->guidesVisible = false;
            imgDesign->update();
            return true;
        default: break;
        }
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (watched == optImage[i] && e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // The press is consumed, so the radio button's own click handling does not run.
            // Checking and taking in happen here even for the button already checked, which
            // reloads its picture.
            optImage[i]->setChecked(true);
            TakeInViewer(i);
            optImage[i]->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmHistgram::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    // F1 to F12 go out through functionKey with their modifiers, and the window is made active
    // again afterwards.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        emit functionKey(key, e->modifiers());
        activateWindow();
        if (key == Qt::Key_F9) {
            const bool image2 = e->modifiers() & Qt::ShiftModifier;
            // The capture the key started (or cancelled) delivers its picture later.
            if (captureRunning && captureRunning())
                m_measureAfterCapture = image2;
            else
                MeasureMiddle(image2);
        }
        // Function keys never reach QMainWindow's own handling.
        return;
    }
    QMainWindow::keyPressEvent(e);
}
