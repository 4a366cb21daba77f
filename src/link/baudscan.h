#pragma once

#include "link/linkreopen.h"
#include "link/serialport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

// Where a scan gets its own serial port: never the main link's.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

// Finding the speed and frame of a reader on a serial port: every candidate frame in turn,
// the version query under each, and the first answer that reads like a version report wins.
// Passive: it runs on its timers and the port's signals, never waits in a loop, so the
// dialog that runs it stays live and can stop it at any moment.
class BaudScan : public QObject, private ReopenTarget {
    Q_OBJECT
public:
    // The 96 candidates, fastest speeds (shortest waits) first: speed, then stop bits, then
    // parity, then data bits. Readers in the field are found where users expect them.
    static QStringList Candidates();
    // How long a reader at `speed` gets to answer the query.
    static int ReplyWaitMs(qint32 speed);
    // A version report is more than 10 bytes and carries "Sys" (exactly so: "sys" is not it).
    static bool IsVersionReply(const QByteArray& bytes);
    // Line events that say the frame is wrong: framing, overrun, receive overflow, parity.
    static bool IsLineError(SerialPort::Event e);

    enum class Outcome {
        Found,           // `settings` answered
        NotFound,        // every candidate tried
        Stopped,         // stop() during the scan
        PortUnavailable, // the port could not be opened at all
    };
    Q_ENUM(Outcome)

    // The reply wait per speed. Tests hand in short ones; the program keeps ReplyWaitMs.
    using WaitForSpeed = std::function<int(qint32 speed)>;

    // `port` belongs to the caller and stays closed between scans. `query` is the framed
    // version query (header + "?ver" + terminator).
    BaudScan(SerialPort& port, QByteArray query, QObject* parent = nullptr);
    ~BaudScan() override;

    void setReplyWait(WaitForSpeed wait) { m_replyWait = wait ? std::move(wait) : WaitForSpeed(ReplyWaitMs); }

    // Opens COM `comNumber` with its current settings and starts with the first candidate.
    // A port that does not open ends the scan at once (finished() comes from inside this call).
    void start(int comNumber);
    // Ends a running scan now: no further probe, the port is closed, finished(Stopped).
    void stop();
    bool running() const { return m_running; }

    // --- for tests that play the clock ---
    // Whether a probe is in its reply wait, and how long that wait is.
    bool waitingForReply() const { return m_phase == Phase::Reply; }
    int pendingWaitMs() const { return m_phase == Phase::Reply ? m_timer.interval() : -1; }
    // The wait (reply or output drain) ends now, as if its timer had run out.
    void expireWait();

signals:
    // Candidate `index` (0-based) with `settings` is about to be probed.
    void probing(int index, const QString& settings);
    // Its answer.
    void probed(int index, const QString& settings, bool answered);
    // The scan is over; the port is closed. `settings` is the candidate found, else empty.
    void finished(BaudScan::Outcome outcome, const QString& settings);

private:
    enum class Phase { Idle, Reopen, Drain, Reply };

    void closeLink() override;
    void openLink() override;
    bool linkUp() const override;

    void probeNext();
    void reopened(bool up);
    void onTimer();
    void startReplyWait();
    void answer(bool answered);
    void finish(Outcome outcome, const QString& settings);

    SerialPort& m_port;
    QByteArray m_query;
    LinkReopen m_reopen;
    QTimer m_timer;
    WaitForSpeed m_replyWait = ReplyWaitMs;
    QStringList m_candidates;
    int m_index = -1;
    Phase m_phase = Phase::Idle;
    bool m_running = false;
    bool m_lineError = false;
};
