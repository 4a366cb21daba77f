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
