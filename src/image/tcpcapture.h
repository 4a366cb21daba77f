#pragma once

#include "image/netimagestream.h"
#include "link/streamclaims.h"
#include "transfer/transferservice.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class CaptureHost;
class QTcpSocket;

// A picture capture over the TCP client link: the reader is asked as over the serial links and
// answers on the same connection with the network picture stream. Single takes one picture into
// a viewer; Multi saves picture after picture until Cancel. Runs on receive events and one gap
// timer; nothing waits. While it runs it holds a claim on the connection's byte stream.
class TcpCapture : public QObject, private StreamTaker {
    Q_OBJECT
public:
    struct Request {
        bool multi = false;
        int viewer = 0;
        int sizeOption = 0;
        int condition = 0;
        bool finTx = true;
    };
    // Time without data, once a picture has begun, after which the reader is taken as gone.
    static constexpr int kGapTimeoutMs = 2500;

    TcpCapture(AppState& state, TransferService& transfers, CaptureHost& host, StreamClaims& claims,
               std::function<QTcpSocket*()> socket, QObject* parent = nullptr);
    ~TcpCapture() override;

    // False when nothing can start (not connected, another transfer running).
    bool startCapture(const Request& request);
    bool running() const { return m_running; }
    // Multi: a result text that came with a picture, for the receive views.
    std::function<void(const QString&)> showResult;

signals:
    void finished(capture::Outcome outcome, const QString& message);

private:
    // Data arrived on the TCP client connection while the capture owns it.
    void streamReadable(int endpoint) override;
    void write(const QStringList& commands);
    void onCancel();
    void onGap();
    void onDisconnected();
    void picture(const capture::NetPicture& p);
    void end(capture::Outcome outcome, bool sendCan);

    AppState& m_state;
    TransferService& m_transfers;
    CaptureHost& m_host;
    StreamClaims& m_claims;
    ReceiveClaim m_claim;
    std::function<QTcpSocket*()> m_socketOf;
    QPointer<QTcpSocket> m_socket;
    Request m_request;
    bool m_running = false;
    int m_saved = 0;
    std::optional<TransferService::Scope> m_scope;
    std::unique_ptr<capture::NetImageReceiver> m_receiver;
    QTimer m_gap;
    QMetaObject::Connection m_lost;
};
