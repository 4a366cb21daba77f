/*
 * Fills and reads the network reader list. The ReaderReply helpers cut discovery replies at fixed
 * columns. applyReply finds or adds the row for the sender's IP, then writes either the connection
 * state with a coloured dot, or the port, MAC and time of receipt. The free functions decide what
 * a row pick puts into the TCP boxes and the status line, and what a key pressed in the list does.
 */
#include "mainwindow/readerlist.h"

#include <QDateTime>
#include <QPainter>

namespace {

// Leading decimal digits as a number, 0 when there are none (the way the reader lists print
// octets, "010" included).
int leadingNumber(const QString& text)
{
    // Stops at the first non-digit, or once the value passes 99999 so a long run of digits cannot
    // overflow int. For example, " 010" gives 10 and "x1" gives 0.
    const QString t = text.trimmed();
    int n = 0;
    for (const QChar c : t) {
        if (!c.isDigit())
            break;
        n = n * 10 + c.digitValue();
        if (n > 99999)
            break;
    }
    return n;
}

} // namespace

namespace ReaderReply {

QString netstatState(const QString& text)
{
    // With a 60-character reply, end is 59 and mid(50, 9) returns characters 50..58, leaving out
    // the final CR. Replies shorter than 52 characters give an empty state.
    const int end = static_cast<int>(text.size()) - 1; // the last character is the reply's CR
    return end > 50 ? text.mid(50, end - 50) : QString();
}

// mid clips at the end of the text, so a short reply gives a shorter or empty field rather than an
// error.
QString whoPort(const QString& text) { return text.mid(16, 5); }

QString whoMac(const QString& text) { return text.mid(58, 8); }

} // namespace ReaderReply

namespace {

QIcon StateIcon(bool established)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(established ? QColor(0, 170, 60) : QColor(160, 160, 160));
    p.setPen(Qt::darkGray);
    p.drawEllipse(QRectF(2, 2, 10, 10));
    return QIcon(pm);
}

} // namespace

ReaderList::ReaderList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lvwZQIM7720NET"));
    setHeaderLabels({QStringLiteral("IP Address"), QStringLiteral("PORT"), QStringLiteral("MAC Addr."),
                     QStringLiteral("STATE"), QStringLiteral("DATE, TIME")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

// A linear search on the exact IP text. An unknown IP appends a new row with only its address
// filled in.
QTreeWidgetItem* ReaderList::rowFor(const QString& ip)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(IpAddress) == ip)
            return topLevelItem(i);
    auto* row = new QTreeWidgetItem(this);
    row->setText(IpAddress, ip);
    return row;
}

void ReaderList::applyReply(int mode, const QString& ip, const QString& text)
{
    QTreeWidgetItem* row = rowFor(ip);
    if (mode == 2) {
        const QString state = ReaderReply::netstatState(text);
        row->setText(State, state);
        // The dot is green only when the state text is exactly "ESTABLISHED".
        row->setIcon(IpAddress, StateIcon(state == QLatin1String("ESTABLISHED")));
    } else if (mode == 3) {
        row->setText(Port, ReaderReply::whoPort(text));
        row->setText(Mac, ReaderReply::whoMac(text));
        // The time is the local clock when the reply is applied; it is not read from the reply.
        row->setText(DateTime, QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    }
}

NetworkReaderPick PickNetworkReader(const QString& ipAddress, const QString& port, const QString& macAddress,
                                    const QString& macEntry)
{
    NetworkReaderPick pick;
    pick.tcpAddress = ipAddress;
    pick.tcpPort = port;
    // The hint is given only when the MAC box does not hold a full 8 characters. Otherwise
    // statusChanged stays false and the status line is left alone.
    if (macEntry.size() != 8) {
        const int dot = int(ipAddress.lastIndexOf(u'.'));
        const int octet = leadingNumber(dot >= 0 ? ipAddress.mid(dot + 1) : ipAddress);
        bool ok = false;
        int macLow = macAddress.trimmed().right(2).toInt(&ok, 16);
        if (!ok)
            macLow = 0;
        pick.statusChanged = true;
        // Readers leave the factory with the last octet of their address equal to the last
        // byte of their MAC address.
        pick.status = octet == macLow ? QString::fromUtf8("出荷時アドレスと通信します")
                                      : QString::fromUtf8("出荷時アドレスと違います");
    }
    return pick;
}

QString NetworkReaderListKey(int keyCode, int shiftMask, bool* pick)
{
    constexpr int kEnter = 13, kUp = 38, kDown = 40;
    // `pick` may be null. Enter sets it and returns an empty text; Up and Down also return an
    // empty text, with pick false.
    if (pick)
        *pick = keyCode == kEnter;
    if (keyCode == kEnter || keyCode == kUp || keyCode == kDown)
        return {};
    // For example, key code 65 with Ctrl gives "KeyCode:65\rShift:2".
    return QStringLiteral("KeyCode:%1\rShift:%2").arg(keyCode).arg(shiftMask);
}
