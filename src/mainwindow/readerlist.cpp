#include "mainwindow/readerlist.h"

#include <QDateTime>
#include <QPainter>

namespace ReaderReply {

QString netstatState(const QString& text)
{
    const int end = static_cast<int>(text.size()) - 1;   // the last character is the reply's CR
    return end > 50 ? text.mid(50, end - 50) : QString();
}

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
        row->setIcon(IpAddress, StateIcon(state == QLatin1String("ESTABLISHED")));
    } else if (mode == 3) {
        row->setText(Port, ReaderReply::whoPort(text));
        row->setText(Mac, ReaderReply::whoMac(text));
        row->setText(DateTime, QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    }
}
