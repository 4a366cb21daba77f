#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

struct AppState;
class LinkControl;

// A USB reader unplugged and plugged in again. When the USB link's port vanishes under it
// (the link goes down as always), and the setting asks for it, the port of the same COM
// number (an entry of the ports folder, else the same device path) is looked for a few times
// a second; once it is there again and is the same device, the link is reopened. Nothing is
// opened while the port is missing, and a port that now belongs to another USB device (its
// vendor, product or maker differ from the reader's) is left alone. Opening, closing or
// changing the link by hand ends the watch.
class UsbReconnect : public QObject {
    Q_OBJECT
public:
    UsbReconnect(AppState& state, LinkControl& link, QObject* parent = nullptr);

    bool watching() const { return m_com != 0; }

    static constexpr int kPollMs = 100;
    // After an open that failed on a port that is there (busy, no permission ...).
    static constexpr int kRetryMs = 1000;

    static QString WaitingText(int com);
    static QString BackText(int com);
    static QString OtherDeviceText(int com);

signals:
    // For the status line.
    void message(const QString& text);

private:
    void onOpened();
    void onLost();
    void poll();
    void stop();
    QString identityOf(int com) const;
    // What names the reader's port while its link is open.
    void remember(int com);

    AppState& m_state;
    LinkControl& m_link;
    QTimer m_poll;
    int m_com = 0;           // the COM number waited for; 0 when not watching
    QString m_identity;      // the reader's USB identity when its link last opened
    QString m_openedPath;    // and its device path then
    bool m_viaEntry = false; // named by an entry of the ports folder
    bool m_otherShown = false;
    bool m_reopening = false;
};
