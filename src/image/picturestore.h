#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

struct AppState;
class QWidget;

// The questions the bitmap operations put to the user. Tests replace them so no real dialog
// or message box ever opens.
struct BitmapPrompts {
    struct FileRequest {
        QString title; // "Save Image" / "Load Image"
        QString filter;
        bool save = false;
    };
    // Returns the chosen path, empty when the user cancelled.
    std::function<QString(const FileRequest&)> chooseFile;
    // Shows `text` with `icon` and `buttons`; returns the button pressed.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        message;

    // Real dialogs and message boxes over `parent`.
    static BitmapPrompts Interactive(QWidget* parent);
};

// Writes the picture stores to files, byte for byte.
class PictureStore {
public:
    PictureStore(AppState& state, BitmapPrompts prompts);

    AppState& state() { return m_state; }
    BitmapPrompts& prompts() { return m_prompts; }

    // ImageBytes(viewer) for viewers 0–2, CaptureBuffer for any other value (−1 for the
    // Multi captures). Any failure, a file that cannot be created included, shows
    // "fncSaveDIB - " and the reason. Returns whether the file was written.
    bool fncSaveDIB(const QString& file, int viewer);
    // The image server's writer: ImageBytes(channel − 1) for channel 1–64, else CaptureBuffer.
    bool fncSaveDIBChannel(const QString& file, int channel);

private:
    bool save(const QString& file, const QByteArray& bytes);

    AppState& m_state;
    BitmapPrompts m_prompts;
};
