/*
 * Creates the hex dump, settings and histogram windows once, hidden and parented to the main
 * window. It registers menu keys that toggle the settings and histogram windows. toggleHex either
 * hides the hex dump or places it at the main window's top edge, right-aligned just left of the
 * kept margin, and shows it.
 */
#include "mainwindow/toolwindows.h"

#include "app/appstate.h"
#include "commands/menuregistry.h"
#include "hextool/frmhex.h"
#include "image/frmhistgram.h"
#include "settingseditor/frmsetting.h"

ToolWindows::ToolWindows(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts))
{
    QWidget* window = &m_parts.window;
    m_hex = new frmHEX(m_parts.state, m_parts.hexHost, window);
    // The Window flag makes the hex dump its own top-level window even though it has a parent.
    m_hex->setWindowFlag(Qt::Window);
    m_hex->hide();
    m_setting = new frmSetting(m_parts.state.settings, m_parts.settingHost, window);
    m_setting->hide();
    m_hist = new frmHistgram(m_parts.images, window);
    connect(m_hist, &frmHistgram::functionKey, this, &ToolWindows::functionKey);
    m_hist->hide();
}

void ToolWindows::registerWith(MenuRegistry& menus)
{
    menus.registerKey(
        QStringLiteral("$$SetupImager$$"),
        [this] { m_setting->Toggle(m_parts.window.frameGeometry(), m_parts.rightMargin()); },
        MenuItem(QStringLiteral("Tools"), QStringLiteral("Setup &Imager"), 40).inGroup(QStringLiteral("config")));
    menus.registerKey(QStringLiteral("$$Histgram$$"),
                      [this] { m_hist->Toggle(&m_parts.window, m_parts.rightMargin()); },
                      {QStringLiteral("Tools"), QStringLiteral("&Histgram"), 60});
}

void ToolWindows::toggleHex()
{
    if (m_hex->isVisible()) {
        m_hex->hide();
        return;
    }
    if (IsServerKind(m_parts.state.settings))
        return;
    // Beside the link icon, along the main window's top edge.
    const QRect g = m_parts.window.frameGeometry();
    // x is the window's left plus its width, minus the dump's width, minus the margin; a window at
    // left 100 and 800 wide, with a 300-wide dump and a margin of 40, gives x = 560.
    m_hex->move(g.left() + g.width() - m_hex->frameGeometry().width() - m_parts.rightMargin(), g.top());
    showHex();
}

void ToolWindows::showHex()
{
    m_hex->show();
    m_hex->raise();
    m_hex->activateWindow();
}

// The settings window is not part of this list.
QList<QWidget*> ToolWindows::topLevels() const { return {m_hex, m_hist}; }
