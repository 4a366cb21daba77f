/*
 * Shows the save folder's last name on a clickable framed label, with the full path as its
 * tooltip. setHooks fills in any missing hook with a default: a directory dialog, clicks always
 * allowed, and no server mode. A permitted left-button release inside the label runs browse().
 * browse() closes the capture gate and disables capture, asks chooseFolder, and applies the result
 * through setFolder, which emits folderChanged only on an actual change. It then reopens the gate
 * and the capture button according to the folder and the server mode.
 */
#include "mainwindow/imagefolderlabel.h"

#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>

ImageFolderLabel::ImageFolderLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lblDir"));
    QFont f(QStringLiteral("Terminal"), 14);
    f.setBold(true);
    f.setStyleHint(QFont::TypeWriter); // "Terminal" is a Windows font; take a fixed-pitch one
    setFont(f);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setText(kNoFolderText);
    // Installs the defaults, so every hook is callable before the window sets its own.
    setHooks({});
}

void ImageFolderLabel::setHooks(Hooks hooks)
{
    if (!hooks.chooseFolder) {
        hooks.chooseFolder = [this](const QString& title, const QString& start) {
            return QFileDialog::getExistingDirectory(window(), title, start, QFileDialog::ShowDirsOnly);
        };
    }
    if (!hooks.clickAllowed)
        hooks.clickAllowed = [] { return true; };
    if (!hooks.serverMode)
        hooks.serverMode = [] { return false; };
    m_hooks = std::move(hooks);
}

QString ImageFolderLabel::captionFor(const QString& folder)
{
    // Example: "/home/u/pics/" cleans to "/home/u/pics" and gives the caption "pics ".
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (QDir(clean).isRoot() || clean == QStringLiteral("/"))
        return QDir::toNativeSeparators(clean) + QLatin1Char(' ');
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return clean.mid(slash + 1) + QLatin1Char(' ');
}

void ImageFolderLabel::showFolder()
{
    if (m_folder.isEmpty()) {
        setText(kNoFolderText);
        setToolTip(kNoFolderText);
    } else {
        setText(captionFor(m_folder));
        setToolTip(m_folder);
    }
}

void ImageFolderLabel::setFolder(const QString& folder)
{
    const bool changed = folder != m_folder;
    m_folder = folder;
    showFolder();
    if (changed)
        emit folderChanged(m_folder);
}

void ImageFolderLabel::browse()
{
    // The dialog starts in the current folder only when one is shown; with the placeholder it gets
    // no start folder.
    const QString start = text() == kNoFolderText ? QString() : m_folder;
    m_captureGate = false;
    emit captureButtonEnabled(false);
    const QString chosen = m_hooks.chooseFolder(kBrowseTitle, start);
    // Cancel keeps the old folder and just redraws its caption and tooltip.
    if (!chosen.isEmpty())
        setFolder(chosen);
    else
        showFolder();
    const bool server = m_hooks.serverMode();
    // Example: in server mode the gate reopens even without a folder, but the button below stays
    // off.
    m_captureGate = server || !m_folder.isEmpty();
    if (!m_folder.isEmpty() && !server)
        emit captureButtonEnabled(true);
}

void ImageFolderLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The release must fall inside the label, so pressing and dragging off it does not browse.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_hooks.clickAllowed())
        browse();
}
