#pragma once

#include "image/serverhandlers.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct AppState;
class ImageArea;
class ImageBar;
class ImageCounter;
class ImageFolderLabel;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class ReaderServer;

// The server list (one row per reader address with its latest text and its history), the two
// connection bars with their count labels, and the connection list they open.
class ServerList : public QObject {
    Q_OBJECT
public:
    // Longest history kept per row, and how much is dropped from its front when it is reached.
    static constexpr int kHistoryLimit = 49151;
    static constexpr int kHistoryDrop = 16383;

    ServerList(AppState& state, QTreeWidget& list, QPlainTextEdit& sub, QWidget* barParent);

    // The line shown for a reader's text: date and time (flag bit 0) and address (bit 1), each
    // followed by a TAB, before the text.
    static QString ShownLine(int flags, const QString& when, const QString& ip, const QString& text);

    // Connection bars and labels, to be placed by the window.
    QWidget* bars() const { return m_bars; }
    void attach(ReaderServer* barcode, ReaderServer* image);

    // The row of `ip` (added at the end on first sight) gets `text`; the shown line goes to
    // `show` and to the row's history.
    void addText(const QString& ip, const QString& text, const QDateTime& now = QDateTime::currentDateTime());
    std::function<void(const QString&)> show;
    // The server list button: the list takes the place of the transmit row's boxes, or gives
    // it back. Called with whether those boxes are to be shown.
    std::function<void(bool)> transmitVisible;
    void toggleList();
    // "&Clear Text": every row and its history go, the history panel hides.
    void clear();
    // The servers (true) show the connection bars; any other link kind hides them and the
    // list. Returns whether the list shows (it then stands in for the transmit boxes).
    bool applyServerKind(bool server);

private:
    void refreshBar(ReaderServer* server, QProgressBar* bar, QLabel* label, const QString& kind);
    void toggleConnectionList(ReaderServer* server, bool image);

    AppState& m_state;
    QTreeWidget& m_list;
    QPlainTextEdit& m_sub;
    QWidget* m_bars = nullptr;
    QProgressBar* m_barcodeBar = nullptr;
    QProgressBar* m_imageBar = nullptr;
    QLabel* m_barcodeCount = nullptr;
    QLabel* m_imageCount = nullptr;
    // The views' last line is unfinished, and whose text it holds.
    bool m_lineOpen = false;
    QString m_lastIp;
};

// The main window's side of the servers: save folder, image counter, Multi viewer, receive
// views and the server list.
class ServerWindowHost : public ServerHost {
public:
    ServerWindowHost(ImageArea& area, ImageBar& bar, ImageFolderLabel& folder, ImageCounter& counter, ServerList& list,
                     std::function<void()> ackShown);

    QString saveFolder() const override;
    bool finTx() const override;
    void pictureCounted() override;
    void showServerPicture(const QByteArray& file, const capture::PictureHeader& header) override;
    void showServerText(const QString& remoteIp, const QString& text) override;
    void ackSent() override;
    void pictureNotSaved(const QString& message) override;

private:
    void showLatest();

    ImageArea& m_area;
    ImageBar& m_bar;
    ImageFolderLabel& m_folder;
    ImageCounter& m_counter;
    ServerList& m_list;
    std::function<void()> m_ackShown;
    // Many readers may deliver at once: the viewer shows the latest picture, drawn at most
    // every few tens of milliseconds instead of once per picture.
    QTimer m_draw;
    QByteArray m_latest;
    capture::PictureHeader m_latestHeader;
    // Readers keep sending while the message is up: one message at a time, not one per picture.
    bool m_notSavedShown = false;
};
