#pragma once

#include "image/capturereceivers.h"
#include "link/streamclaims.h"
#include "transfer/transferservice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

struct AppState;
class SerialPort;
class TcpCapture;

// What the capture asks of the window around it.
class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    // The serial port of link kind 0 (RS-232C) or 1 (USB).
    virtual SerialPort* capturePort(int interfaceKind) = 0;
    // Before a Single capture: the target viewer is emptied and hidden.
    virtual void clearViewer(int viewer) = 0;
    // A Single picture is in ImageBytes(viewer) and ImageInfo(viewer): show it with its size
    // label (width x height, tag = the size option).
    virtual void showCaptured(int viewer, int sizeOption) = 0;
    // A Single capture ended without a picture: the viewer's size label and tag are cleared.
    virtual void clearSizeLabel(int viewer) = 0;
    // Multi: the folder for the numbered pictures (empty: none chosen).
    virtual QString saveFolder() const = 0;
    // Multi: CaptureBuffer is to be written to `file` and shown in the Multi viewer. False
    // when the file could not be written.
    virtual bool saveMultiPicture(const QString& file) = 0;
    // Multi: MultiCounter was raised for a saved picture; the Min/Max wrap applies.
    virtual void multiPictureCounted() = 0;
    // The status line: why a capture ended without a picture.
    virtual void showCaptureStatus(const QString& text) = 0;
};

// One picture capture over the RS-232C or USB serial link: the commands that set the reader
// up, the speed switch and its undoing, the block or packet receiver, progress and Cancel
// through the transfer service, and the hand-off to the picture stores and viewers. It runs
// on timers and receive events and never waits in a loop, except for a short drain of the
// port's output before a speed change. While a picture comes in, it holds a claim on the port's
// byte stream, so the receive path hands it every receive event instead of showing the bytes.
class SerialCapture : public QObject, private StreamTaker {
    Q_OBJECT
public:
    struct Request {
        bool multi = false;
        int viewer = 0;     // Single: 0–2
        int sizeOption = 0; // 0–3; anything else counts as 0 (1/1)
        int condition = 0;  // Multi: 0–3
        bool finTx = true;  // Multi: FIN after each picture
    };

    // How long each wait of the procedure lasts, in milliseconds. Tests shorten them.
    struct Timing {
        int afterStart = 50;     // after "i", before the size command
        int beforeCleanup = 350; // RS-232C: after the transfer, before the speed goes back
        int afterRestore = 110;  // after FRAME= / BAUD= in the clean-up
        int afterFrameSwitch = 10;
        int beforePortRestore = 25;
        int usbBeforeCleanup = 100;
        int usbAfterMode = 210;
        int drainLimit = 3000; // longest a drain may take
    };

    SerialCapture(AppState& state, TransferService& transfers, CaptureHost& host, StreamClaims& claims,
                  QObject* parent = nullptr);
    ~SerialCapture() override;

    void setTiming(const Timing& t) { m_timing = t; }

    // Starts a capture on the current link. False when none can start (link down, a link kind
    // without serial capture, a port that is closed, another transfer running); finished() is
    // not emitted then.
    bool startCapture(const Request& request);
    bool running() const;
    // The capture over the TCP client link (kind 3), started through this same entry.
    void setNetworkCapture(TcpCapture* capture);

    // Size command and Multi size command for a size option, and the progress refresh
    // interval in blocks (RS-232C) or packets (USB).
    static QString SizeCommand(int sizeOption);
    static QString MultiSizeCommand(int sizeOption);
    static QString ConditionCommand(int condition);
    static int RefreshInterval(int sizeOption, bool usb);
    // The frame part of a settings text ("N,8,1" of "9600,N,8,1") and the reader's number for
    // it ("N,8,1" → 4, "E,8,1" → 8, -1 for a frame the reader does not know).
    static QString FramePart(const QString& settings);
    static QString SpeedPart(const QString& settings);
    static int ReaderFrameNumber(const QString& frame);
    // "000001.BMP" for 1.
    static QString MultiFileName(int32_t counter);
    // Where Multi picture `counter` is saved: in `folder` under its number, or in the temporary
    // folder once the six digits have run out.
    static QString MultiFilePath(const QString& folder, int32_t counter);
    // The status text while a picture comes in; Multi names the file `nextCounter` goes to.
    static QString CapturingStatus(bool multi, int32_t nextCounter);

signals:
    // The capture has ended and the window is unlocked. Multi reports the last picture's
    // outcome (Cancelled after a series the user stopped).
    void finished(capture::Outcome outcome, const QString& message);

private:
    enum class Phase { Idle, Setup, Receiving, Cleanup };

    // The receive event of the claimed port, and its overrun report.
    void streamReadable(int endpoint) override;
    void streamOverrun(int endpoint) override;

    void after(int ms, std::function<void()> next);
    void writeFramed(const QStringList& commands);
    void drain();
    void applyStep(const capture::Step& step);
    void onCancel();
    void onBlockTimer();
    void onGapTimer();
    void progress(bool force);

    void startRs232c();
    void rsSpeedSwitched();
    void rsCleanup();
    void startUsb();
    void nextMultiPicture();
    void receiverFinished();
    void usbCleanup();
    void finishAll();

    AppState& m_state;
    TransferService& m_transfers;
    CaptureHost& m_host;
    StreamClaims& m_claims;
    ReceiveClaim m_claim;
    Timing m_timing;

    Request m_request;
    int m_kind = 0;
    SerialPort* m_port = nullptr;
    bool m_portWasOpen = false;
    QString m_frame;
    Phase m_phase = Phase::Idle;
    bool m_cancelled = false;
    std::optional<TransferService::Scope> m_scope;
    std::unique_ptr<capture::BlockReceiver> m_blocks;
    std::unique_ptr<capture::PacketReceiver> m_packets;
    capture::Outcome m_outcome = capture::Outcome::Running;
    int m_refreshInterval = 0;
    int m_refreshCountdown = 0;
    int m_savedPictures = 0;

    TcpCapture* m_tcp = nullptr;
    QTimer m_wait;
    std::function<void()> m_next;
    QTimer m_blockTimer;
    QTimer m_gapTimer;
};
