#include "image/picturestore.h"

#include "app/appstate.h"
#include "app/filehelpers.h"
#include "app/savedialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>

BitmapPrompts BitmapPrompts::Interactive(QWidget* parent)
{
    BitmapPrompts p;
    QPointer<QWidget> owner(parent);
    p.chooseFile = [owner](const FileRequest& r) {
        // Overwriting is asked by the save operation itself, with its own wording.
        if (r.save)
            return AskSaveFileName(owner, r.title, r.filter);
        return QFileDialog::getOpenFileName(owner, r.title, QString(), r.filter);
    };
    p.message = [owner](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, buttons, owner);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    return p;
}

PictureStore::PictureStore(AppState& state, BitmapPrompts prompts) : m_state(state), m_prompts(std::move(prompts)) {}

bool PictureStore::fncSaveDIB(const QString& file, int viewer)
{
    const QByteArray& bytes = (viewer >= 0 && viewer <= 2) ? m_state.ImageBytes[viewer] : m_state.CaptureBuffer;
    return save(file, bytes);
}

bool PictureStore::fncSaveDIBChannel(const QString& file, int channel)
{
    const QByteArray& bytes = (channel >= 1 && channel <= 64) ? m_state.ImageBytes[channel - 1] : m_state.CaptureBuffer;
    return save(file, bytes);
}

bool PictureStore::save(const QString& file, const QByteArray& bytes)
{
    // The old file is replaced only by a complete new one; removing it first could lose it
    // to a failing disk.
    QString error;
    if (WriteFileBytes(file, bytes, &error))
        return true;
    // A name that cannot be created is reported like any other failure: the user asked for
    // a file and would otherwise be left believing it was written.
    if (m_prompts.message)
        m_prompts.message(QMessageBox::NoIcon, QStringLiteral("fncSaveDIB - ") + error, QMessageBox::Ok);
    return false;
}
