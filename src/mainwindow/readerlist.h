#pragma once

#include <QString>
#include <QTreeWidget>

// Fixed-column fields of the readers' UDP discovery replies.
namespace ReaderReply {
// "?netstat": characters 51 up to the last but one.
QString netstatState(const QString& text);
// "?who": characters 17 to 21 and 59 to 66.
QString whoPort(const QString& text);
QString whoMac(const QString& text);
} // namespace ReaderReply

// `lvwZQIM7720NET`: one row per reader that answered a discovery query.
class ReaderList : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { IpAddress = 0, Port, Mac, State, DateTime };
    explicit ReaderList(QWidget* parent = nullptr);

    // mode 2: a "?netstat" reply, mode 3: a "?who" reply, from `ip`.
    void applyReply(int mode, const QString& ip, const QString& text);
    QTreeWidgetItem* rowFor(const QString& ip);
};

// The network reader list of the provisioning panel: what a click (or Enter) on a row does.
struct NetworkReaderPick {
    QString tcpAddress; // into the TCP client address box
    QString tcpPort;    // into the port box
    bool statusChanged = false;
    QString status; // the panel's status line, when statusChanged
};
// `macEntry` is the text of the MAC-address entry box; a full 8-character entry means the user
// is provisioning a reader by MAC, so the factory-address hint is not given.
NetworkReaderPick PickNetworkReader(const QString& ipAddress, const QString& port, const QString& macAddress,
                                    const QString& macEntry);

// Keys in the reader list (Windows key codes and shift mask 1 Shift, 2 Ctrl, 4 Alt): Enter picks
// the row (true in `pick`), Up and Down only move; anything else gives the text of a message box.
QString NetworkReaderListKey(int keyCode, int shiftMask, bool* pick);
