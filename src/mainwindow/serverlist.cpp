/*
 * Builds the server list tree, the row of two connection bars with their count labels and a
 * button, and the panel that lists a server's connections or a reader's history. Reader text goes
 * in through addText: the line is stamped according to ServerInfoFlags, passed to the `show`
 * callback and appended to that reader's history, which is kept in column 1's user data. attach
 * wires each ReaderServer's signals to one refresh of its bar and label. ServerWindowHost answers
 * the servers' ServerHost calls. It forwards text to ServerList and draws only the newest picture
 * a short while after a burst begins.
 */
#include "mainwindow/serverlist.h"

#include "app/appstate.h"
#include "image/bitmapfile.h"
#include "image/imagearea.h"
#include "image/imagebar.h"
#include "network/readerserver.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"
#include "mainwindow/widgetevents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <tuple>

ServerList::ServerList(AppState& state, QTreeWidget& list, QPlainTextEdit& sub, QWidget* barParent)
    : QObject(&list), m_state(state), m_list(list), m_sub(sub)
{
    m_list.setHeaderLabels({QStringLiteral("IP Address"), QStringLiteral("DATE, TIME"), QStringLiteral("Rx Data")});
    // A reader's collected data, shown when its row is clicked.
    connect(&m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The row's whole history lives in column 1's user data, not in its shown text; the
        // tooltip names the reader's address from column 0.
        m_sub.setPlainText(item->data(1, Qt::UserRole).toString());
        m_sub.moveCursor(QTextCursor::End);
        m_sub.setToolTip(item->text(0));
    });
    m_bars = new QWidget(barParent);
    m_bars->setObjectName(QStringLiteral("picServerBars"));
    auto* row = new QHBoxLayout(m_bars);
    row->setContentsMargins(0, 0, 0, 0);
    auto makeBar = [&](const char* bar, const char* label) {
        auto* b = new QProgressBar(m_bars);
        b->setObjectName(QLatin1String(bar));
        // 0..64 and "0/64" hold only until attach's first refresh, which sets the server's own
        // maximum.
        b->setRange(0, 64);
        b->setValue(0);
        b->setTextVisible(false);
        b->setMaximumHeight(12);
        auto* l = new QLabel(QStringLiteral("0/64"), m_bars);
        l->setObjectName(QLatin1String(label));
        row->addWidget(b, 1);
        row->addWidget(l);
        return std::pair{b, l};
    };
    std::tie(m_barcodeBar, m_barcodeCount) = makeBar("prgRxBar", "lblRxBar");
    std::tie(m_imageBar, m_imageCount) = makeBar("prgRxBmp", "lblRxBmp");
    auto* button = new QPushButton(QStringLiteral("Server List"), m_bars);
    button->setObjectName(QStringLiteral("cmdServer"));
    button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, &ServerList::toggleList);
}

void ServerList::toggleList()
{
    // The panel is hidden either way. transmitVisible gets the opposite of the list's new
    // visibility, because the list takes the transmit boxes' place.
    m_sub.hide();
    const bool show = m_list.isHidden();
    m_list.setVisible(show);
    if (show)
        m_list.raise();
    if (transmitVisible)
        transmitVisible(!show);
}

// Flags 3 give "when\tip\ttext", flags 2 give "ip\ttext", and flags 0 return the text unchanged.
QString ServerList::ShownLine(int flags, const QString& when, const QString& ip, const QString& text)
{
    QString line;
    if (flags & 1)
        line += when + u'\t';
    if (flags & 2)
        line += ip + u'\t';
    return line + text;
}

void ServerList::attach(ReaderServer* barcode, ReaderServer* image)
{
    // The same wiring runs once for the barcode server and once for the image server. The refresh
    // lambda captures that server's bar, label and caption by value, so each server updates only
    // its own pair.
    for (auto [server, bar, label, isImage] : {std::tuple{barcode, m_barcodeBar, m_barcodeCount, false},
                                               std::tuple{image, m_imageBar, m_imageCount, true}}) {
        const QString kind = isImage ? QStringLiteral("Image") : QStringLiteral("Barcode");
        auto refresh = [this, server, bar, label, kind] { refreshBar(server, bar, label, kind); };
        connect(server, &ReaderServer::listeningChanged, this, refresh);
        connect(server, &ReaderServer::connectionOpened, this, [refresh](ServerConnection* c) {
            // The accept time is stored on the connection itself; toggleConnectionList reads it
            // back for each listed line.
            c->setProperty("acceptedAt", QDateTime::currentDateTime().toString(QStringLiteral("MM/dd HH:mm:ss")));
            refresh();
        });
        connect(server, &ReaderServer::connectionClosed, this, refresh);
        // A press on the bar toggles that server's connection list, and a press on the label only
        // refreshes the count.
        OnMousePress(bar, [this, server, isImage](QMouseEvent*) { toggleConnectionList(server, isImage); });
        OnMousePress(label, [refresh](QMouseEvent*) { refresh(); });
        refresh();
    }
}

void ServerList::refreshBar(ReaderServer* server, QProgressBar* bar, QLabel* label, const QString& kind)
{
    const int count = int(server->connections().size());
    bar->setMaximum(server->maxConnections());
    // The value is clamped so that a count above maxConnections still fits the bar's range, while
    // the label shows the true count.
    bar->setValue(std::min(count, server->maxConnections()));
    label->setText(QStringLiteral("%1/%2").arg(count).arg(server->maxConnections()));
    // The two bars sit side by side under both captions: each names its own server and port.
    const QString where = server->isListening()
                              ? kind + QStringLiteral(" server :") + QString::number(server->serverPort())
                              : kind + QStringLiteral(" server (closed)");
    const QString tip = where + QStringLiteral(", %1 of %2 readers connected").arg(count).arg(server->maxConnections());
    bar->setToolTip(tip);
    bar->setAccessibleName(where);
    label->setToolTip(tip);
}

void ServerList::toggleConnectionList(ReaderServer* server, bool image)
{
    // Any visible panel is hidden by a second press, whichever server or reader filled it.
    if (m_sub.isVisible()) {
        m_sub.hide();
        return;
    }
    QStringList lines;
    for (ServerConnection* c : server->connections())
        lines << c->remoteIp() + u'\t' + c->property("acceptedAt").toString();
    m_sub.setToolTip(image ? QStringLiteral("IMAGE FILE") : QStringLiteral("BARCODE DATA"));
    m_sub.setPlainText(lines.join(QStringLiteral("\r\n")));
    m_sub.show();
    m_sub.moveCursor(QTextCursor::End);
}

void ServerList::addText(const QString& ip, const QString& text, const QDateTime& now)
{
    QTreeWidgetItem* row = nullptr;
    // A linear search on column 0: the first row with that exact address wins, and an unknown
    // address gets a new row at the end.
    for (int i = 0; i < m_list.topLevelItemCount() && !row; ++i)
        if (m_list.topLevelItem(i)->text(0) == ip)
            row = m_list.topLevelItem(i);
    if (!row)
        row = new QTreeWidgetItem(&m_list, QStringList{ip});
    const QString when = now.toString(QStringLiteral("MM/dd HH:mm:ss"));
    row->setText(1, when);
    row->setText(2, text);
    const int flags = m_state.settings.ServerInfoFlags;
    QString line = ShownLine(flags, when, ip, text);
    const auto ended = [](const QString& t) { return t.endsWith(u'\r') || t.endsWith(u'\n'); };
    QString shown = line;
    // For example, flags 1 and text "abc" give "when\tabc\r" for both the view and the history.
    // With flags 0, a switch of reader while a line is open adds a leading CR to the shown text
    // only, not to the history.
    if (flags != 0 && !ended(line)) {
        // A stamped entry is a line of its own: without a line end it would run into the next.
        line += u'\r';
        shown = line;
    } else if (flags == 0 && m_lineOpen && ip != m_lastIp) {
        // Bare text joins up across reads of one reader; another reader's starts a new line.
        shown.prepend(u'\r');
    }
    // Empty text leaves the open-line state and the last address as they were.
    if (!shown.isEmpty()) {
        m_lastIp = ip;
        m_lineOpen = !ended(shown);
    }
    if (show)
        show(shown);
    QString history = row->data(1, Qt::UserRole).toString();
    // As many drops as it takes to be back within the limit, however long the line: whole
    // drops, worked out at once, and a line far beyond the limit is never copied whole.
    const qsizetype total = history.size() + line.size();
    const qsizetype drops = total > kHistoryLimit ? (total - kHistoryLimit + kHistoryDrop - 1) / kHistoryDrop : 0;
    const qsizetype cut = drops * kHistoryDrop;
    if (cut >= history.size()) {
        history = line.mid(cut - history.size());
    } else {
        history.remove(0, cut);
        history += line;
    }
    row->setData(1, Qt::UserRole, history);
}

void ServerList::clear()
{
    for (int i = 0; i < m_list.topLevelItemCount(); ++i)
        m_list.topLevelItem(i)->setData(1, Qt::UserRole, QString());
    m_sub.clear();
    m_sub.hide();
    // The next bare text then starts without a leading CR.
    m_lineOpen = false;
    m_list.clear();
}

bool ServerList::applyServerKind(bool server)
{
    m_bars->setVisible(server);
    if (!server)
        m_list.hide();
    // The list is raised only when it stays visible under a server kind; the return value tells
    // the caller to hide the transmit boxes.
    const bool listShown = server && m_list.isVisible();
    if (listShown)
        m_list.raise();
    return listShown;
}

ServerWindowHost::ServerWindowHost(ImageArea& area, ImageBar& bar, ImageFolderLabel& folder, ImageCounter& counter,
                                   ServerList& list, std::function<void()> ackShown)
    : m_area(area), m_bar(bar), m_folder(folder), m_counter(counter), m_list(list), m_ackShown(std::move(ackShown))
{
    // A single shot of 40 ms. showServerPicture starts it only when idle, so the first picture of
    // a burst fixes the draw time, and later ones just replace m_latest.
    m_draw.setSingleShot(true);
    m_draw.setInterval(40);
    QObject::connect(&m_draw, &QTimer::timeout, &m_area, [this] { showLatest(); });
}

QString ServerWindowHost::saveFolder() const { return m_folder.folder(); }

bool ServerWindowHost::finTx() const { return m_bar.finTx(); }

void ServerWindowHost::pictureCounted() { m_counter.savedPicture(); }

void ServerWindowHost::showServerPicture(const QByteArray& file, const capture::PictureHeader& header)
{
    m_latest = file;
    m_latestHeader = header;
    if (!m_draw.isActive())
        m_draw.start();
}

void ServerWindowHost::showLatest()
{
    // Viewers 0 to 2 are hidden, and the picture, its size label and its bit depth all go to
    // viewer 3.
    for (int k = 0; k < 3; ++k)
        m_area.hideViewer(k);
    m_area.ShowPicture(3, BytesToPicture(m_latest));
    m_area.SetSizeLabel(3, m_latestHeader.width, m_latestHeader.height, 0);
    m_area.setPictureBits(3, m_latestHeader.bits);
    m_area.showViewer(3);
}

void ServerWindowHost::showServerText(const QString& remoteIp, const QString& text) { m_list.addText(remoteIp, text); }

void ServerWindowHost::ackSent()
{
    if (m_ackShown)
        m_ackShown();
}

void ServerWindowHost::pictureNotSaved(const QString& message)
{
    BitmapPrompts& prompts = m_area.store().prompts();
    // The function returns at once while a message is already up or when no message callback is
    // set. The flag is cleared after the callback returns, so later calls show again.
    if (m_notSavedShown || !prompts.message)
        return;
    m_notSavedShown = true;
    prompts.message(QMessageBox::NoIcon, message, QMessageBox::Ok);
    m_notSavedShown = false;
}
