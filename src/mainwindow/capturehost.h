#pragma once

#include "image/serialcapture.h"

struct AppState;
class ImageArea;
class ImageCounter;
class ImageFolderLabel;
class LinkControl;
class QStatusBar;

// The main window's side of a picture capture: its ports, viewers, save folder, image
// counter and status line.
class CaptureWindowHost : public CaptureHost {
public:
    CaptureWindowHost(AppState& state, LinkControl& link, ImageArea& area, ImageFolderLabel& folder,
                      ImageCounter& counter, QStatusBar& status);

    SerialPort* capturePort(int interfaceKind) override;
    void clearViewer(int viewer) override;
    void showCaptured(int viewer, int sizeOption) override;
    void clearSizeLabel(int viewer) override;
    QString saveFolder() const override;
    bool saveMultiPicture(const QString& file) override;
    void multiPictureCounted() override;
    void showCaptureStatus(const QString& text) override;

private:
    AppState& m_state;
    LinkControl& m_link;
    ImageArea& m_area;
    ImageFolderLabel& m_folder;
    ImageCounter& m_counter;
    QStatusBar& m_status;
};
