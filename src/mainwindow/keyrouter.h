#pragma once

#include <QObject>
#include <Qt>

struct MacroState;
class QKeyEvent;
class QWidget;
class TransmitRow;

// What the key router asks of the window.
class KeyRouterHost {
public:
    virtual ~KeyRouterHost() = default;
    // Function keys and the Shift+Ctrl speed keys; true when the key was taken.
    virtual bool runFunctionKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    // The Shift+Ctrl help strip follows the modifiers held.
    virtual void updateHelpStrip(Qt::KeyboardModifiers modifiers) = 0;
};

// The window sees keys before its controls. Function keys work on every control; while a macro
// runs, Esc, Enter and typed characters are the macro's; otherwise typing anywhere goes into
// the transmit box, and the read-only receive views turn cut, paste and Backspace into
// transmit-box edits. Text boxes keep their own keys.
class KeyRouter : public QObject {
public:
    KeyRouter(QWidget& window, KeyRouterHost& host, TransmitRow& transmit, MacroState& macro, QObject* parent);

    // The receive views (plain and control-code).
    void setViews(QWidget* plain, QWidget* control);
    // While this panel shows, typed characters join the transmit box without taking the focus.
    void setFocusKeeper(const QWidget* panel) { m_focusKeeper = panel; }
    // Keys of this control (the reader list) are its own.
    void setOwnKeysControl(const QWidget* control) { m_ownKeys = control; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool routePress(QWidget* w, QKeyEvent* ke);
    bool routeViewKey(QWidget* w, QKeyEvent* ke);

    QWidget& m_window;
    KeyRouterHost& m_host;
    TransmitRow& m_transmit;
    MacroState& m_macro;
    QWidget* m_views[2] = {nullptr, nullptr};
    const QWidget* m_focusKeeper = nullptr;
    const QWidget* m_ownKeys = nullptr;
};
