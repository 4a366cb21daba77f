#pragma once

#include "transfer/filesend.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class SendLink;

// Runs one send machine against a link: writes, pauses and waits on timers and on the link's
// signals, never in a loop of its own, so the window stays live. Emits progress and, once,
// the outcome.
class FileSendJob : public QObject {
    Q_OBJECT
public:
    FileSendJob(std::unique_ptr<filesend::SendMachine> machine, SendLink& link, QObject* parent = nullptr);

    // Asked before every step: true stops the send as Cancel would (a stopped macro).
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    void start();
    void cancel();
    bool running() const { return m_running; }
    const filesend::SendCount& count() const { return m_machine->count(); }

signals:
    void progressed(qint64 done);
    void finished(filesend::Outcome outcome);

private:
    enum class Wait { None, Timer, Cts, Output };
    void advance();
    void checkWait();
    void finish(filesend::Outcome outcome);
    void report();

    std::unique_ptr<filesend::SendMachine> m_machine;
    SendLink& m_link;
    QTimer m_timer;     // pauses, and the poll of serial line and queue levels
    QTimer m_yield;     // gives the event loop a turn during long runs of writes
    QTimer m_countTick; // the byte count between the bar's steps
    qint64 m_reported = -1;
    QElapsedTimer m_waitStarted;
    Wait m_wait = Wait::None;
    filesend::Step m_waitStep;
    std::function<bool()> m_stopCheck;
    bool m_running = false;
};
