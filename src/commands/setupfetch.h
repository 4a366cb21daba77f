#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct ReplyCaptureState;

// Fetching the setup-test result: "?TESTIP" goes out while the replies are collected instead
// of shown, and the collection ends a moment after the reply's closing line has come. A reader
// that never sends that line must not leave the window collecting for ever: after a spell of
// silence the fetch ends with what came. No waits of its own; the receive path tells it of new
// text and its timers do the rest.
class SetupResultFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 100;
    static constexpr int kSilenceMs = 5000;

    SetupResultFetch(ReplyCaptureState& capture, std::function<void(const QString&)> sendFramed,
                     QObject* parent = nullptr);

    bool running() const { return m_running; }
    void setSilenceMs(int ms) { m_silence.setInterval(ms); }

    // Starts collecting and sends the query; false when a fetch already runs.
    bool start();
    // The receive path collected more text.
    void textCaptured();
    // Ends now with what came (Cancel, the link went away).
    void cancel();

signals:
    // `complete`: the reply came to its end; otherwise the fetch gave up or was cancelled.
    void finished(const QString& reply, bool complete);

private:
    void end(bool complete);

    ReplyCaptureState& m_capture;
    std::function<void(const QString&)> m_send;
    QTimer m_settle;
    QTimer m_silence;
    bool m_running = false;
};
