#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

// One entry of a button's drop-down menu. Menu positions are 1-based (`Index`), separators
// included, because the decode-area arithmetic and the sensing group ("item 8 on") count them.
struct CommandMenuItem {
    QString text;
    QString key;
    bool separator = false;
    bool visible = true;
    bool enabled = true;
};

// One button of a command toolbar. The key is the command the next click sends, so toggles
// carry their opposite command and mode buttons the last mode chosen.
struct CommandButton {
    QString key;
    QString tip;
    int image = 0; // index into the command image list
    QString tag;   // a number held as text
    int style = 0; // 1: check button
    int value = 0; // check buttons: 0 up, 1 down
    bool enabled = true;
    bool separatorBefore = false;
    // Log buttons: a log is open. Their picture follows the last command of their menu, so the
    // recording mark is drawn over whichever picture they show.
    bool recording = false;
    std::vector<CommandMenuItem> menu;

    // What a click sends: a check button sends its tag followed by its state as a number.
    QString clickKey() const;
    // Menu item by 1-based index, null when out of range.
    CommandMenuItem* item(int index);
    const CommandMenuItem* item(int index) const;
};

// Icon indexes with a fixed meaning; the pictures themselves are free.
namespace CommandImage {
constexpr int SyncOn = 2;
constexpr int SetupMode = 3;
constexpr int SetupCancel = 4;
constexpr int SnapGray = 5;
constexpr int SnapColor = 6;
constexpr int LogOff = 7;
constexpr int LogOn = 8;
constexpr int LinkRs232c = 9;
constexpr int LinkUsb = 10;
constexpr int LinkMulti = 11;
constexpr int LinkTcp = 12;
constexpr int LinkUdp = 13;
constexpr int Close = 14;
constexpr int Speed1200 = 15; // 15..22: 1200 .. 115200 bps
constexpr int ContinueRunning = 26;
constexpr int ContinueStopped = 27;
constexpr int TestSetting = 28;
constexpr int TestDefault = 29;
constexpr int SyncMode0 = 30;     // 30..33: SYNCMODE=0..3
constexpr int ComFromSerial = 33; // + menu index 1..3
constexpr int CameraOn = 37;
constexpr int CameraOff = 38;
constexpr int DecodeArea = 39; // + tag 6..24
constexpr int ComFromNet = 63; // + menu index 1..3
constexpr int ClipOn = 67;
constexpr int ClipOff = 68;
constexpr int LogClear = 69;
constexpr int SensingOff = 70;
constexpr int SensingOn = 71;
constexpr int SetupImager = 72;
constexpr int LoadConfig = 73;
constexpr int SaveConfig = 74;
constexpr int Count = 75;
} // namespace CommandImage

// The buttons of the five command toolbars and every rule that rewrites them. It holds no
// widgets: the dispatcher drives it and the toolbar widgets mirror it after each change.
class CommandToolbarModel {
public:
    static constexpr int kToolbars = 5;

    CommandToolbarModel();

    std::vector<CommandButton>& buttons(int toolbar) { return m_bars.at(toolbar); }
    const std::vector<CommandButton>& buttons(int toolbar) const { return m_bars.at(toolbar); }
    // First button of `toolbar` carrying `key`, or null.
    CommandButton* find(int toolbar, const QString& key);
    // The decode-area button has no key; it is found by its tooltip.
    CommandButton* decodeAreaButton(int toolbar);

    // Rewrites every button that carries `key` before the key is acted on.
    void applyKey(const QString& key);

    // Work done on the parent button (and the related buttons of all toolbars) before the key of
    // menu item `index` is dispatched. Returns that key.
    QString preprocessMenuClick(int toolbar, int button, int index, int interfaceKind);

    // Link-dependent states of the activation.
    void applyLinkState(int interfaceKind, const QString& serialSettings);
    // Toolbar 1's interface menu names the second port after the link kind.
    void setComFromTexts(int interfaceKind);
    // Log buttons follow the log: key "$$LogSave$$" and its on or off picture.
    void setLogButtons(bool logOpen);

    // The configuration-tool key whose Tools menu item carries the check mark.
    QString checkedConfigTool() const { return m_checkedConfigTool; }

    // Called after every change so the widgets can follow.
    std::function<void()> changed;

    static const QStringList& speedKeys();
    static const QStringList& setupKeys();
    // Image of a speed key, -1 for texts that are not one of the eight speeds.
    static int speedImage(const QString& key);

private:
    void notify();

    std::array<std::vector<CommandButton>, kToolbars> m_bars;
    QString m_checkedConfigTool;
};
