/*
 * Filters key events so that presses in one window are routed before its controls see them. A
 * release only refreshes the help strip through the host. A press goes through routePress: the
 * reader list keeps its own keys, then the host tries function keys, then a running macro takes
 * Esc, Enter and typed characters. After that, text boxes and provisioning-panel buttons keep
 * their keys, the receive views handle edit keys in routeViewKey, Enter submits the transmit box,
 * and printable characters go into it.
 */
#include "mainwindow/keyrouter.h"

#include "app/appstate.h"
#include "mainwindow/transmitrow.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

KeyRouter::KeyRouter(QWidget& window, KeyRouterHost& host, TransmitRow& transmit, MacroState& macro, QObject* parent)
    : QObject(parent), m_window(window), m_host(host), m_transmit(transmit), m_macro(macro)
{}

void KeyRouter::setViews(QWidget* plain, QWidget* control)
{
    m_views[0] = plain;
    m_views[1] = control;
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Widgets of other top-level windows, such as dialogs, are left untouched.
    if (!w || w->window() != &m_window)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (e->type() == QEvent::KeyRelease) {
        m_host.updateHelpStrip(ke->modifiers());
        // Releases return false, so the widget still receives them.
        return false;
    }
    return routePress(w, ke);
}

bool KeyRouter::routePress(QWidget* w, QKeyEvent* ke)
{
    // The reader list has keys of its own; its function keys come back through its signal.
    if (w == m_ownKeys)
        return false;
    if (m_host.runFunctionKey(ke->key(), ke->modifiers()))
        return true;
    if (m_macro.MacroRunning) {
        const bool escOrEnter =
            ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        // Esc and Enter always go to the macro as character 27 or 13; other typed text goes to it
        // only while the transmit box is empty.
        if (escOrEnter || (m_transmit.text().isEmpty() && !ke->text().isEmpty())) {
            m_macro.MacroKeys += escOrEnter ? QString(QChar(ke->key() == Qt::Key_Escape ? 27 : 13)) : ke->text();
            return true;
        }
    }
    const bool textBox = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
    // The provisioning panel's buttons are pressed from the keyboard (Space, Enter).
    const bool panelButton = qobject_cast<QAbstractButton*>(w) && m_focusKeeper && m_focusKeeper->isAncestorOf(w);
    // With the transmit box disabled, keys go to the focused widget as usual.
    if (textBox || panelButton || !m_transmit.boxEnabled())
        return false;
    if (routeViewKey(w, ke))
        return true;
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
        if (!m_transmit.text().isEmpty())
            m_transmit.SubmitTransmitBox();
        // Enter is consumed even when the box is empty, so nothing is sent then.
        return true;
    }
    const QString t = ke->text();
    // Characters 32 to 125 count as typed text; '~' (126), DEL and non-ASCII characters fall
    // through to the widget.
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() <= 125) {
        // The flag is false while the focus-keeper panel shows.
        m_transmit.appendTyped(t, !m_focusKeeper || m_focusKeeper->isHidden());
        return true;
    }
    return false;
}

bool KeyRouter::routeViewKey(QWidget* w, QKeyEvent* ke)
{
    QWidget* view = nullptr;
    for (QWidget* v : m_views)
        if (v && (w == v || w->parent() == v))
            view = v;
    if (!view)
        return false;
    // Copy and select-all are left to the view itself.
    if (ke->matches(QKeySequence::Copy) || ke->matches(QKeySequence::SelectAll))
        return false;
    if (ke->matches(QKeySequence::Cut)) { // the views are read-only: cut copies
        if (auto* plain = qobject_cast<QPlainTextEdit*>(view))
            plain->copy();
        else if (auto* rich = qobject_cast<QTextEdit*>(view))
            rich->copy();
        return true;
    }
    if (ke->matches(QKeySequence::Paste)) {
        // Paste appends the clipboard text to the end of the transmit box, whatever the cursor
        // position.
        m_transmit.setText(m_transmit.text() + QApplication::clipboard()->text());
        return true;
    }
    if (ke->key() == Qt::Key_Backspace) {
        m_transmit.focusBox();
        return true;
    }
    return false;
}
