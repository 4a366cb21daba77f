#pragma once

#include "app/codepage.h"
#include "image/netimagestream.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

struct AppState;
class ReaderServer;
class ServerConnection;

// What the two servers ask of the window around them.
class ServerHost {
public:
    virtual ~ServerHost() = default;
    // The folder for the numbered pictures (empty: none chosen, pictures are only shown).
    virtual QString saveFolder() const = 0;
    // "Image FIN Tx": every saved picture is answered FIN.
    virtual bool finTx() const = 0;
    // MultiCounter was raised for a server picture; the Min/Max wrap applies.
    virtual void pictureCounted() = 0;
    // A server picture to show in the Multi viewer (never in the viewers' own stores).
    virtual void showServerPicture(const QByteArray& file, const capture::PictureHeader& header) = 0;
    // Text from a reader: its server-list row, both receive views, the row's history.
    virtual void showServerText(const QString& remoteIp, const QString& text) = 0;
    // An ACK went to a barcode reader.
    virtual void ackSent() = 0;
    // A server picture could not be written: `message` says why.
    virtual void pictureNotSaved(const QString& message) = 0;
};

// The image server's side of each connection: one stream receiver per reader, so readers of
// either block size, silent readers and broken readers never disturb one another. Complete
// pictures are saved as numbered BMP files, their result text beside them as .TXT.
class ImageServerHandler : public QObject {
    Q_OBJECT
public:
    ImageServerHandler(AppState& state, ServerHost& host, QObject* parent = nullptr);
    ~ImageServerHandler() override;

    void attach(ReaderServer* server);

    // Pictures saved (or shown, without a save folder) since the start; one that could not be
    // written does not count.
    qint64 picturesTaken() const { return m_pictures; }
    // Connections ended for declaring nonsense.
    qint64 connectionsRefused() const { return m_refused; }

signals:
    void pictureSaved(const QString& file);

private:
    struct Slot {
        capture::NetImageReceiver receiver{capture::NetImageReceiver::Role::Server};
    };
    void opened(ServerConnection* c);
    void received(ServerConnection* c);
    void closed(ServerConnection* c);
    void savePicture(ServerConnection* c, const capture::NetPicture& picture);
    QString resultText(const QByteArray& bytes) const;

    AppState& m_state;
    ServerHost& m_host;
    QHash<ServerConnection*, std::shared_ptr<Slot>> m_slots;
    qint64 m_pictures = 0;
    qint64 m_refused = 0;
};

// The barcode server's side of each connection: text to the views and the server list, one
// ACK for every terminator received (also when a terminator is split over two reads).
class BarcodeServerHandler : public QObject {
    Q_OBJECT
public:
    BarcodeServerHandler(AppState& state, ServerHost& host, QObject* parent = nullptr);
    ~BarcodeServerHandler() override;

    void attach(ReaderServer* server);

    // How many times `terminator` occurs in `tail` + `bytes` past the first `tail.size()`
    // bytes' own matches; `tail` becomes the bytes to keep for the next call.
    static int CountTerminators(QByteArray& tail, const QByteArray& bytes, const QByteArray& terminator);

private:
    struct Slot {
        StreamDecoder decoder; // a character split over two reads comes out whole
        QByteArray tail;
    };
    void received(ServerConnection* c);

    AppState& m_state;
    ServerHost& m_host;
    QHash<ServerConnection*, std::shared_ptr<Slot>> m_slots;
};
