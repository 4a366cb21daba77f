#include "mainwindow/capturehost.h"

#include "app/appstate.h"
#include "image/bitmapfile.h"
#include "image/imagearea.h"
#include "link/linkcontrol.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"

#include <QStatusBar>

CaptureWindowHost::CaptureWindowHost(AppState& state, LinkControl& link, ImageArea& area,
                                     ImageFolderLabel& folder, ImageCounter& counter, QStatusBar& status)
    : m_state(state), m_link(link), m_area(area), m_folder(folder), m_counter(counter), m_status(status)
{
}

SerialPort* CaptureWindowHost::capturePort(int interfaceKind)
{
    return interfaceKind == 1 ? m_link.comUSB() : interfaceKind == 0 ? m_link.comRS232C() : nullptr;
}

void CaptureWindowHost::clearViewer(int viewer)
{
    if (viewer < 0 || viewer > 2)
        return;
    m_area.imgBitmap[size_t(viewer)]->clearPicture();
    m_area.imgBitmap[size_t(viewer)]->hide();
    m_status.clearMessage();
}

void CaptureWindowHost::showCaptured(int viewer, int sizeOption)
{
    const ImageGeometry& g = m_state.ImageInfo[size_t(viewer)];
    QString refusal;
    const QImage picture = BytesToPicture(m_state.ImageBytes[size_t(viewer)], &refusal);
    if (picture.isNull())
        m_status.showMessage(QStringLiteral("The picture cannot be shown: ") + refusal);
    m_area.ShowPicture(viewer, picture);
    m_area.SetSizeLabel(viewer, g.width, g.height, sizeOption);
    m_area.imgBitmap[size_t(viewer)]->setProperty("tag", g.bits);
    m_area.RedrawMarks(viewer);
}

void CaptureWindowHost::clearSizeLabel(int viewer)
{
    if (viewer < 0 || viewer > 3)
        return;
    m_area.lblBitmap[size_t(viewer)]->clear();
    m_area.lblBitmap[size_t(viewer)]->setProperty("tag", QString());
}

QString CaptureWindowHost::saveFolder() const
{
    return m_folder.folder();
}

bool CaptureWindowHost::saveMultiPicture(const QString& file)
{
    for (int k = 0; k < 3; ++k)
        m_area.imgBitmap[size_t(k)]->hide();
    const bool saved = m_area.store().fncSaveDIB(file, -1);
    const ImageGeometry& g = m_state.ImageInfo[3];
    m_area.SetSizeLabel(3, g.width, g.height, 0);
    m_area.ShowPicture(3, BytesToPicture(m_state.CaptureBuffer));
    m_area.imgBitmap[3]->setProperty("tag", g.bits);
    return saved;
}

void CaptureWindowHost::multiPictureCounted()
{
    m_counter.savedPicture();
}

void CaptureWindowHost::showCaptureStatus(const QString& text)
{
    m_status.showMessage(text.trimmed());
}
