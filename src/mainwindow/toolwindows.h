#pragma once

#include <QList>
#include <QObject>
#include <functional>

struct AppState;
class frmHEX;
class frmHistgram;
class frmSetting;
class HexToolHost;
class ImageArea;
class MenuRegistry;
class QWidget;
class SettingFormHost;

// The tool windows the main window keeps loaded, hidden, for its whole life: the hex dump, the
// settings window and the histogram. Each shows and hides by its key or toolbar button, placed
// beside the main window's right edge, left of the link icon.
class ToolWindows : public QObject {
    Q_OBJECT
public:
    struct Parts {
        AppState& state;
        QWidget& window; // the main window: the tools' parent and where they are placed
        HexToolHost& hexHost;
        SettingFormHost& settingHost;
        ImageArea& images;
        // Width kept free at the window's right edge (the link icon's).
        std::function<int()> rightMargin;
    };

    ToolWindows(Parts parts, QObject* parent = nullptr);

    // "$$SetupImager$$" (Tools menu "Setup &Imager", a configuration tool) and "$$Histgram$$"
    // (Tools menu "&Histgram").
    void registerWith(MenuRegistry& menus);

    frmHEX& hex() { return *m_hex; }
    frmSetting& settings() { return *m_setting; }
    frmHistgram& histogram() { return *m_hist; }
    // The toolbar's hex button: hides the dump, or shows it beside the link icon (not with the
    // servers, which have no single stream to dump).
    void toggleHex();
    void showHex();
    // The windows that follow the main window's "Always on Top".
    QList<QWidget*> topLevels() const;

signals:
    // F1–F12 pressed in the histogram.
    void functionKey(int key, Qt::KeyboardModifiers modifiers);

private:
    Parts m_parts;
    frmHEX* m_hex = nullptr;
    frmSetting* m_setting = nullptr;
    frmHistgram* m_hist = nullptr;
};
