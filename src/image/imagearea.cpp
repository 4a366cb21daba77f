#include "image/imagearea.h"

#include "app/outcomeline.h"
#include "app/appstate.h"
#include "app/filehelpers.h"
#include "image/bitmapfile.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Largest picture file loaded; far above any reader picture, well below what would exhaust
// the memory.
constexpr qint64 kMaxLoadedPictureBytes = 256 * 1024 * 1024;

} // namespace

BitmapViewer::BitmapViewer(QWidget* parent) : QLabel(parent)
{
    setScaledContents(true);
    setProperty("tag", 0);
}

void BitmapViewer::setPicture(const QImage& picture)
{
    m_picture = picture;
    setPixmap(QPixmap::fromImage(picture));
}

void BitmapViewer::clearPicture()
{
    m_picture = QImage();
    clear();
}

ImageArea::ImageArea(AppState& state, QWidget* parent, BitmapPrompts prompts)
    : QWidget(parent), m_state(state),
      m_store(state, prompts.chooseFile && prompts.message ? std::move(prompts) : BitmapPrompts::Interactive(this))
{
    setObjectName(QStringLiteral("picImage"));
    setAcceptDrops(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    auto* labels = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        lblBitmap[k] = new QLabel(this);
        lblBitmap[k]->setObjectName(QStringLiteral("lblBitmap%1").arg(k));
        lblBitmap[k]->setProperty("tag", QString());
        labels->addWidget(lblBitmap[k]);
    }
    labels->addStretch(1);
    outer->addLayout(labels);

    // The viewers are placed by hand: they overlap, and the selected one is in front.
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("picViewers"));
    m_view->installEventFilter(this);
    outer->addWidget(m_view, 1);
    for (int k = 0; k < 4; ++k) {
        imgBitmap[k] = new BitmapViewer(m_view);
        imgBitmap[k]->setObjectName(QStringLiteral("imgBitmap%1").arg(k));
        imgBitmap[k]->hide();
    }

    auto* buttons = new QHBoxLayout;
    cmdBitmapSave = new QPushButton(QStringLiteral("Save Image"), this);
    cmdBitmapSave->setObjectName(QStringLiteral("cmdBitmapSave"));
    cmdBitmapLoad = new QPushButton(QStringLiteral("Load Image"), this);
    cmdBitmapLoad->setObjectName(QStringLiteral("cmdBitmapLoad"));
    buttons->addWidget(cmdBitmapSave);
    buttons->addWidget(cmdBitmapLoad);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    connect(cmdBitmapSave, &QPushButton::clicked, this, [this] {
        fncBitmapSave(SelectedViewer());
        cmdBitmapSave->setFocus();
    });
    connect(cmdBitmapLoad, &QPushButton::clicked, this, [this] { fncBitmapLoad(SelectedViewer()); });

    SetSelectedViewer(0);
}

ImageArea::~ImageArea() { emit destroying(); }

QString ImageArea::BmpFilter()
{
    // Linux names are case-sensitive: the upper-case pattern alone would hide "*.bmp".
    return QStringLiteral("BMP-file (*.BMP *.bmp)");
}

void ImageArea::SetSelectedViewer(int viewer)
{
    if (viewer < 0 || viewer > 3)
        return;
    m_selected = viewer;
    for (int k = 0; k < 4; ++k)
        lblBitmap[k]->setVisible(k == viewer);
    if (imgBitmap[viewer]->hasPicture())
        imgBitmap[viewer]->show();
    imgBitmap[viewer]->raise();
}

bool ImageArea::hasPicture(int viewer) const { return imgBitmap[size_t(viewer)]->hasPicture(); }

int ImageArea::pictureBits(int viewer) const { return imgBitmap[size_t(viewer)]->property("tag").toInt(); }

void ImageArea::setPictureBits(int viewer, int bits) { imgBitmap[size_t(viewer)]->setProperty("tag", bits); }

void ImageArea::showViewer(int viewer) { imgBitmap[size_t(viewer)]->show(); }

void ImageArea::hideViewer(int viewer) { imgBitmap[size_t(viewer)]->hide(); }

void ImageArea::clearViewer(int viewer)
{
    imgBitmap[size_t(viewer)]->clearPicture();
    imgBitmap[size_t(viewer)]->hide();
}

void ImageArea::clearSizeLabel(int viewer)
{
    lblBitmap[size_t(viewer)]->clear();
    lblBitmap[size_t(viewer)]->setProperty("tag", QString());
}

void ImageArea::raiseSizeLabel(int viewer) { lblBitmap[size_t(viewer)]->raise(); }

int ImageArea::sizeLabelOption(int viewer) const
{
    return lblBitmap[size_t(viewer)]->property("tag").toString().toInt();
}

void ImageArea::setLoadButtonShown(bool shown) { cmdBitmapLoad->setVisible(shown); }

bool ImageArea::canSave() const { return cmdBitmapSave->isEnabled(); }

void ImageArea::SaveImageMenu()
{
    if (cmdBitmapSave->isEnabled())
        cmdBitmapSave->click();
}

void ImageArea::fncBitmapSave(int viewer)
{
    if (viewer < 0 || viewer > 3)
        return;
    BitmapPrompts& p = m_store.prompts();
    if (lblBitmap[viewer]->text().isEmpty()) {
        p.message(QMessageBox::Warning, QStringLiteral("Cannot save because of no image"), QMessageBox::Ok);
        return;
    }
    const BitmapPrompts::FileRequest request{QStringLiteral("Save Image"), BmpFilter(), true};
    for (;;) {
        const QString file = p.chooseFile(request);
        if (file.isEmpty())
            return;
        if (QFileInfo::exists(file)) {
            const auto answer = p.message(QMessageBox::Question, file + QStringLiteral(" is overwrite?"),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::No)
                continue;
            // Cancel (or a closed box) gives the operation up and leaves the file alone.
            if (answer != QMessageBox::Yes)
                return;
        }
        if (m_store.fncSaveDIB(file, viewer))
            ShowStatus(OutcomeLine::saved(file));
        return;
    }
}

void ImageArea::fncBitmapLoad(int viewer)
{
    if (viewer < 0 || viewer > 3)
        return;
    const QString file = m_store.prompts().chooseFile({QStringLiteral("Load Image"), BmpFilter(), false});
    if (file.isEmpty())
        return;
    fncBitmapLoad2(viewer, file);
}

int ImageArea::fncBitmapLoad2(int viewer, const QString& file)
{
    if (viewer < 0 || viewer > 3)
        return 0;
    // Everything is read and decoded before anything changes: a file that cannot be used
    // leaves the viewer, its label and its store as they were, consistent with each other.
    // Only a regular file of a size a picture can have: a pipe would hold the window in its
    // open and a device would be read without end.
    const std::optional<QByteArray> content = ReadRegularFile(file, kMaxLoadedPictureBytes);
    if (!content)
        return 0;
    const QByteArray& bytes = *content;
    const BmpFields fields = ReadBmpFields(bytes);
    if (!fields.signature)
        return 0; // other formats may decode, but their header fields would be nonsense
    QString refusal;
    const QImage picture = BytesToPicture(bytes, &refusal);
    if (picture.isNull()) {
        ShowStatus(QStringLiteral("The picture cannot be shown: ") + refusal);
        return 0;
    }

    if (viewer <= 2) {
        lblBitmap[viewer]->clear();
        lblBitmap[viewer]->setProperty("tag", QString());
    }
    BitmapViewer* v = imgBitmap[viewer];
    v->hide();
    v->setPicture(picture);
    v->show();
    RedrawMarks(viewer);

    // The store holds the file as it is on disk. The size field of the header is not trusted
    // for this: writers that leave it 0, or a file cut short, would otherwise make a later
    // save write something else than what was loaded.
    m_state.CaptureBuffer = bytes;
    m_state.ImageSize = static_cast<int32_t>(bytes.size());
    m_state.ImageWidth = fields.width;
    m_state.ImageHeight = fields.height;
    m_state.ImageBits = fields.bits;
    if (viewer <= 2) {
        m_state.ImageBytes[viewer] = bytes;
        SetSizeLabel(viewer, fields.width, fields.height, CurrentSizeOption());
    }
    v->setProperty("tag", fields.bits);
    m_state.ImageInfo[viewer] =
        ImageGeometry{fields.width, fields.height, fields.bits, static_cast<int32_t>(bytes.size())};
    FitViewer(viewer);
    return 0;
}

void ImageArea::ShowPicture(int viewer, const QImage& picture)
{
    if (viewer < 0 || viewer > 3)
        return;
    imgBitmap[viewer]->hide();
    imgBitmap[viewer]->setPicture(picture);
    imgBitmap[viewer]->show();
    FitViewer(viewer);
    RedrawMarks(viewer);
}

void ImageArea::SetSizeLabel(int viewer, int width, int height, int sizeOption)
{
    if (viewer < 0 || viewer > 3)
        return;
    lblBitmap[viewer]->setText(QString::number(width) + QStringLiteral(" x ") + QString::number(height));
    lblBitmap[viewer]->setProperty("tag", QString::number(sizeOption));
}

void ImageArea::FitViewer(int viewer)
{
    if (viewer < 0 || viewer > 3)
        return;
    BitmapViewer* v = imgBitmap[viewer];
    const int areaW = m_view->width();
    const int areaH = m_view->height();
    const ImageGeometry& g = m_state.ImageInfo[viewer];
    const int picW = g.width > 0 ? g.width : v->picture().width();
    const int picH = g.height > 0 ? g.height : v->picture().height();
    if (!v->Stretch) {
        v->setGeometry(0, 0, picW, picH);
        return;
    }
    if (picW <= 0 || picH <= 0 || areaW <= 0 || areaH <= 0) {
        v->setGeometry(0, 0, areaW, v->height());
        return;
    }
    // Compared as cross products: height/width of the picture against that of the area.
    if (qint64(picH) * areaW > qint64(areaH) * picW)
        v->setGeometry(0, 0, static_cast<int>(qint64(areaH) * picW / picH), areaH);
    else
        v->setGeometry(0, 0, areaW, static_cast<int>(qint64(areaW) * picH / picW));
}

bool ImageArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_view && e->type() == QEvent::Resize) {
        // Viewers at pixel size keep where the user panned them.
        for (int k = 0; k < 4; ++k)
            if (imgBitmap[k]->hasPicture() && (imgBitmap[k]->Stretch || k == 3))
                FitViewer(k);
    }
    return QWidget::eventFilter(watched, e);
}

void ImageArea::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls() && DropLoadAllowed())
        e->acceptProposedAction();
}

void ImageArea::dropEvent(QDropEvent* e)
{
    m_dropViewer = -1;
    // The front-most viewer under the point (marks drawn over the viewers let drops through).
    const QWidget* under = m_view->childAt(m_view->mapFrom(this, e->position().toPoint()));
    for (int k = 0; k < 3; ++k)
        if (under == imgBitmap[k])
            m_dropViewer = k;
    if (DropFiles(e->mimeData()->urls()))
        e->acceptProposedAction();
}

bool ImageArea::DropFiles(const QList<QUrl>& urls)
{
    if (!DropLoadAllowed() || urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    // A drop on one of the viewers selects it first.
    if (m_dropViewer >= 0 && m_dropViewer < 3)
        SetSelectedViewer(m_dropViewer);
    m_dropViewer = -1;
    fncBitmapLoad2(SelectedViewer(), urls.first().toLocalFile());
    return true;
}
