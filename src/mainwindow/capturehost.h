#pragma once

#include "image/serialcapture.h"
#include "macro/macrohost.h"

#include <QObject>
#include <functional>
#include <memory>

struct AppState;
class ImageArea;
class ImageBar;
class ImageCounter;
class ImageFolderLabel;
class LinkControl;
class MenuRegistry;
class QStatusBar;
class StreamClaims;
class TransferService;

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

// Picture capture as the window offers it: the key "$$GetImage$$" with the Bitmap menu's
// "&Get Image" (F9 presses the same key), the Bitmap menu's mirrors of the image bar's options,
// the serial and TCP captures behind the image bar's Capture button, and the macro's GETBMP.
class CaptureFeature : public QObject {
    Q_OBJECT
public:
    struct Parts {
        AppState& state;
        LinkControl& link;
        TransferService& transfers;
        StreamClaims& claims;
        ImageArea& area;
        ImageBar& bar;
        ImageFolderLabel& folder;
        ImageCounter& counter;
        QStatusBar& status;
        // The TCP capture's result text, shown in the receive views.
        std::function<void(const QString&)> showResult;
        // Replies still arriving would be taken for the picture's start.
        std::function<bool()> repliesArriving;
    };

    CaptureFeature(Parts parts, QObject* parent = nullptr);
    ~CaptureFeature() override;

    // "$$GetImage$$" and the Bitmap menu's capture items (the first items of the menu).
    void registerWith(MenuRegistry& menus);

    SerialCapture& capture() { return *m_capture; }
    // A link kind was chosen (or the window activated): the image bar's options and the
    // Capture button are worked out afresh, so nothing a visit to the servers left behind
    // keeps the button off.
    void applyLinkKind(int interfaceKind, int modelFamily);
    // F9 (Image2 with Shift) while no transfer runs: the capture key, when the Capture button
    // shows and may be pressed.
    void functionKey(bool shift);
    // GETBMP: a Single capture into the chosen viewer; false when it cannot start here.
    bool captureForMacro(MacroHost::Completion done);

private:
    void captureClicked();

    Parts m_parts;
    std::unique_ptr<CaptureWindowHost> m_host;
    SerialCapture* m_capture = nullptr;
    MenuRegistry* m_menus = nullptr;
    // The single picture asked for last: its viewer names the outcome line.
    int m_lastViewer = -1;
};
