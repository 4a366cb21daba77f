/*
 * Implements the window's side of the link: the link control calls the LinkView overrides to
 * update the Setup menu's kind and speed items, the icons, colours, tooltip, caption, lamps and
 * message boxes. addSetupItems() builds the menu items. attach() stores the link, gives it a port
 * finder and connects the icon; the menu handlers skip the link until it is set. The tooltip and
 * caption are rebuilt from stored pieces (m_tip, m_reason, m_linkCaption, the title), so each
 * piece can change alone. The port panel is shown on each port update or hover and hidden by a
 * timer, but only while the link is up.
 */
#include "mainwindow/windowlinkview.h"

#include "app/appstate.h"
#include "link/portscoutclient.h"
#include "mainwindow/linepanel.h"
#include "mainwindow/linkicon.h"
#include "mainwindow/linkpictures.h"
#include "mainwindow/menukeys.h"
#include "mainwindow/portinfopanel.h"

#include <QAction>
#include <QDBusConnection>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

WindowLinkView::WindowLinkView(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts))
{
    // Each showPortPanel() restarts this single-shot timer, so the panel hides five seconds after
    // its last showing, provided the link is up then.
    tmrComInfo.setSingleShot(true);
    tmrComInfo.setInterval(5000);
    tmrComInfo.setObjectName(QStringLiteral("tmrComInfo"));
    // Found by its name under the window like its controls (a member goes before its parent).
    tmrComInfo.setParent(this);
    // While the link is down the panel stays: it says why.
    connect(&tmrComInfo, &QTimer::timeout, this, [this] {
        if (m_parts.state.IsLinkUp())
            m_parts.portInfo.hide();
    });
}

void WindowLinkView::addSetupItems(QMenu& setup)
{
    const struct {
        int kind;
        const char* caption;
        const char* name;
    } kinds[] = {
        {0, "&COM Property", "mnuCOM"}, {1, "&USB Property", "mnuUSB"},  {3, "&TCP Client", "mnuTCP"},
        {4, "U&DP Client", "mnuUDP"},   {5, "TCP &Server", "mnuServer"},
    };
    // At the top, above whatever the menu holds already (the transmit row's framing presets).
    QAction* const before = setup.actions().value(0);
    // An empty caption inserts a separator; any other caption makes a new item. Every one goes
    // above the menu's first original action, so the items keep their order. On an empty menu
    // `before` is null and they are appended.
    const auto add = [&setup, before](const QString& caption) {
        QAction* a = caption.isEmpty() ? setup.insertSeparator(before) : new QAction(caption, &setup);
        if (!caption.isEmpty())
            setup.insertAction(before, a);
        return a;
    };
    for (const auto& k : kinds) {
        QAction* a = add(QString::fromLatin1(k.caption));
        a->setObjectName(QString::fromLatin1(k.name));
        a->setCheckable(true);
        const int kind = k.kind;
        connect(a, &QAction::triggered, this, [this, kind] {
            // The click's automatic check is undone by reapplying the kind stored in settings.
            // Only then is the kind handed to the link and the properties opened through the
            // dispatcher key.
            setKindChecked(m_parts.state.settings.InterfaceKind);
            if (m_link)
                m_link->selectKind(kind);
            m_parts.click(QStringLiteral("$$ComSettings$$"));
        });
        // The array is indexed by kind, not by row: kind 2 has no item, so its slot stays null,
        // which setKindChecked skips.
        mnuKind[size_t(kind)] = a;
    }
    add({});
    mnu9600 = add(QStringLiteral("  &9600bps"));
    mnu9600->setObjectName(QStringLiteral("mnu9600"));
    mnu115k = add(QStringLiteral("  &115kbps"));
    mnu115k->setObjectName(QStringLiteral("mnu115k"));
    for (auto [item, key] : {std::pair{mnu9600, "9600bps"}, std::pair{mnu115k, "115200bps"}}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, key = QString::fromLatin1(key)] {
            m_parts.click(key);
            m_parts.activate();
        });
    }
    add({});
    // What a single click on the link icon does, for those who look in the menu first.
    mnuConnect = add(QStringLiteral("Connect / Disconnect"));
    mnuConnect->setObjectName(QStringLiteral("mnuConnect"));
    connect(mnuConnect, &QAction::triggered, this, [this] {
        if (m_link && m_parts.icon.isEnabled() && !m_parts.state.anyImageTransferBusy())
            iconClicked();
    });
    add({});
}

void WindowLinkView::attach(LinkControl& link)
{
    m_link = &link;
    auto finder = std::make_shared<PortscoutClient>();
    // The finder returns the scout's result for `after`, or -1 with the error text when the scout
    // fails. The shared pointer keeps one client alive for as long as the link holds the function.
    link.setPortFinder([finder](int after, QString* error) {
        const auto r = finder->Portscout(after);
        if (!r) {
            if (error)
                *error = finder->errorString();
            return -1;
        }
        return *r;
    });
    LinkIcon* icon = &m_parts.icon;
    connect(icon, &LinkIcon::pressed, this, [this] { setLinkPictures(LinkPicture::Opening); });
    connect(icon, &LinkIcon::clicked, this, &WindowLinkView::iconClicked);
    connect(icon, &LinkIcon::doubleClicked, this, &WindowLinkView::iconDoubleClicked);
    connect(icon, &LinkIcon::hovered, this, &WindowLinkView::showPortPanel);
    // logind's power-resume notice.
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus the resume notice is simply not connected.
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
}

void WindowLinkView::prepareForSleep(bool goingToSleep)
{
    // Only the resume (false) matters; the serial ports are reopened then.
    if (!goingToSleep && m_link)
        m_link->reopenSerialAfterResume();
}

void WindowLinkView::iconClicked()
{
    // The icon is disabled across the open or close so further clicks are ignored while it runs.
    m_parts.icon.setEnabled(false);
    if (m_parts.state.IsLinkUp()) {
        m_link->fncComm_Close();
        m_parts.window.activateWindow();
    } else {
        m_link->fncComm_Open();
    }
    m_parts.icon.setEnabled(true);
}

void WindowLinkView::iconDoubleClicked()
{
    m_parts.icon.setEnabled(false);
    // Let the rest of the double click arrive before the dialog takes the input.
    QTimer::singleShot(100, this, [this] {
        m_parts.showProperties();
        m_parts.icon.setEnabled(true);
    });
}

void WindowLinkView::applyModelFamily(int family)
{
    const bool net = family == 1 || family == 3;
    // Family 3 disables USB; family 4 leaves USB as it already was; every other family enables it.
    // Only families 1 and 3 enable the TCP, UDP and server kinds.
    mnuKind[1]->setEnabled(family != 3 && (family != 4 || mnuKind[1]->isEnabled()));
    for (int k : {3, 4, 5})
        mnuKind[size_t(k)]->setEnabled(net);
}

// ---------------------------------------------------------------- LinkView

void WindowLinkView::setKindChecked(int kind)
{
    for (int k = 0; k < 6; ++k) {
        if (!mnuKind[size_t(k)])
            continue;
        mnuKind[size_t(k)]->setChecked(k == kind);
        // Shift+F1 opens the properties of the current kind, as this item does: it shows the key.
        ShowMenuKey(mnuKind[size_t(k)], k == kind ? QKeySequence(Qt::SHIFT | Qt::Key_F1) : QKeySequence());
    }
}

void WindowLinkView::setSpeedItems(bool enabled, bool check9600, bool check115k)
{
    mnu9600->setEnabled(enabled);
    mnu115k->setEnabled(enabled);
    mnu9600->setChecked(check9600);
    mnu115k->setChecked(check115k);
}

void WindowLinkView::setLampPanelEnabled(bool on)
{
    m_parts.lamps.setEnabled(on);
    m_parts.lamps.setVisible(on);
}

void WindowLinkView::setLinkPictures(LinkPicture which)
{
    m_opening = which == LinkPicture::Opening;
    m_parts.icon.setPixmap(LinkPictures::link(which));
    // The window's icon has no CTS state: a link waiting for CTS is up.
    m_parts.window.setWindowIcon(LinkPictures::windowIcon(which == LinkPicture::CtsLow ? LinkPicture::Up : which));
    QPalette pal = m_parts.area.palette();
    // Down is pale red and up (including CTS low) pale cyan. While opening, the area takes the
    // window's button colour.
    const QColor bg = which == LinkPicture::Down      ? QColor(255, 192, 192)
                      : which == LinkPicture::Opening ? m_parts.window.palette().color(QPalette::Button)
                                                      : QColor(192, 255, 255);
    pal.setColor(QPalette::Window, bg);
    m_parts.area.setPalette(pal);
    m_parts.product.setPalette(pal);
}

void WindowLinkView::setLinkTooltip(const QString& text)
{
    m_tip = text;
    applyTooltip();
}

void WindowLinkView::applyTooltip()
{
    // The reason goes on its own line after the tip; an empty reason leaves the tip alone.
    const QString text = m_reason.isEmpty() ? m_tip : m_tip + u'\n' + m_reason;
    m_parts.icon.setToolTip(text);
    m_parts.area.setToolTip(text);
}

QString WindowLinkView::linkTooltip() const { return m_tip; }

void WindowLinkView::showPortInfo(const PortInfo& info)
{
    m_parts.portInfo.showInfo(info);
    m_reason = info.reason;
    applyTooltip();
    m_linkCaption = LinkCaption(info);
    refreshCaption();
    m_parts.lamps.showLines(info.dsr, info.dtr, info.cts, info.rts);
    // With no serial frames to show and the link down, the window icon is forced to the down
    // picture.
    if (!info.serialFramesVisible && !m_parts.state.IsLinkUp())
        m_parts.window.setWindowIcon(LinkPictures::windowIcon(LinkPictures::Link::Down));
    showPortPanel();
}

void WindowLinkView::showPortPanel()
{
    m_parts.portInfo.show();
    // The panel is placed inside the image area before it is raised above the other panels. The
    // timer restart gives it five more seconds.
    m_parts.placePanels();
    m_parts.portInfo.raise();
    tmrComInfo.start();
}

void WindowLinkView::setAppTitle(const QString& title)
{
    m_parts.appTitle = title;
    refreshCaption();
}

// The caption is the title, then the link caption, then the log suffix.
void WindowLinkView::refreshCaption() { m_parts.window.setWindowTitle(titleWithLink() + m_parts.logSuffix); }

void WindowLinkView::setServerCaptions(const QString& barcode, const QString& image)
{
    m_parts.barcodeServer.setText(barcode);
    m_parts.imageServer.setText(image);
}

void WindowLinkView::showError(const QString& text)
{
    QMessageBox::critical(&m_parts.window, m_parts.appTitle, text, QMessageBox::Ok);
}

void WindowLinkView::showWarning(const QString& text)
{
    QMessageBox::warning(&m_parts.window, m_parts.appTitle, text, QMessageBox::Ok);
}
