#pragma once

#include "link/linkcontrol.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

struct AppState;
class LinePanel;
class LinkIcon;
class PortInfoPanel;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;

// What the window shows of the link: the Setup menu's link kinds and speeds, the link icon
// and window icon, the image area's colour, the port panel (shown for five seconds), the line
// lamps, the server captions and the link's message boxes. The link control drives it; it also
// hands the link its port finder and the power-resume notice.
class WindowLinkView : public QObject, public LinkView {
    Q_OBJECT
public:
    struct Parts {
        AppState& state;
        QMainWindow& window;
        // The application title (the link may rename it) and the log's caption suffix.
        QString& appTitle;
        const QString& logSuffix;
        LinkIcon& icon;
        QWidget& area;    // image area: tooltip and colour
        QWidget& product; // provisioning panel: colour
        PortInfoPanel& portInfo;
        LinePanel& lamps;
        QLabel& barcodeServer;
        QLabel& imageServer;
        // Keeps the floating panels inside the image area.
        std::function<void()> placePanels;
        // A key through the dispatcher, and the window's activation (after a speed item).
        std::function<void(const QString&)> click;
        std::function<void()> activate;
        // The communication properties dialog (a double click on the link icon).
        std::function<void()> showProperties;
    };

    WindowLinkView(Parts parts, QObject* parent = nullptr);

    // The link kinds and speeds at the top of the Setup menu.
    void addSetupItems(QMenu& setup);
    // The link this view shows: its port finder (portscout), the kind items' selection, the
    // link icon's clicks (open or close; properties) and the serial reopen after a power resume.
    void attach(LinkControl& link);
    // Link kinds each model family can use.
    void applyModelFamily(int family);
    // The icon says "opening" (a close waits for it).
    bool opening() const { return m_opening; }
    void showPortPanel();
    // The application title with the link and its state, as the caption shows it before the
    // log's suffix; refreshCaption() writes the caption again (after the log changed).
    QString titleWithLink() const { return m_parts.appTitle + m_linkCaption; }
    void refreshCaption();

    // LinkView
    void setKindChecked(int kind) override;
    void setSpeedItems(bool enabled, bool check9600, bool check115k) override;
    void setLampPanelEnabled(bool on) override;
    void setLinkPictures(LinkPicture picture) override;
    void setLinkTooltip(const QString& text) override;
    QString linkTooltip() const override;
    void showPortInfo(const PortInfo& info) override;
    void setAppTitle(const QString& title) override;
    void setServerCaptions(const QString& barcode, const QString& image) override;
    void showError(const QString& text) override;
    void showWarning(const QString& text) override;

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    void iconClicked();
    void iconDoubleClicked();
    // The link's own tooltip text, with the reason it is down on a line below.
    void applyTooltip();

    Parts m_parts;
    LinkControl* m_link = nullptr;
    std::array<QAction*, 6> mnuKind{}; // index by InterfaceKind (2 unused)
    QAction* mnu9600 = nullptr;
    QAction* mnu115k = nullptr;
    QAction* mnuConnect = nullptr;
    QTimer tmrComInfo;
    bool m_opening = false;
    QString m_tip;
    QString m_reason;
    QString m_linkCaption;
};
