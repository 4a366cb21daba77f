#include "transfer/filesendjob.h"

#include "transfer/sendlink.h"

using filesend::Outcome;
using filesend::Step;

namespace {
// Serial line and queue levels have no signal of their own: look at them at this pace.
constexpr int kPollMs = 10;
// Longest run of writes before the event loop gets a turn.
constexpr qint64 kSliceMs = 5;
// The bar moves only every 1/500 of the file, which on a big file or a slow peer can take
// minutes: the byte count is reported at this pace in between, while bytes move.
constexpr int kCountTickMs = 100;
} // namespace

FileSendJob::FileSendJob(std::unique_ptr<filesend::SendMachine> machine, SendLink& link, QObject* parent)
    : QObject(parent), m_machine(std::move(machine)), m_link(link)
{
    m_timer.setSingleShot(true);
    m_yield.setSingleShot(true);
    m_yield.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_wait == Wait::Timer) {
            m_wait = Wait::None;
            advance();
        } else {
            checkWait();
        }
    });
    connect(&m_yield, &QTimer::timeout, this, &FileSendJob::advance);
    m_countTick.setInterval(kCountTickMs);
    connect(&m_countTick, &QTimer::timeout, this, [this] {
        if (m_machine->count().done() != m_reported)
            report();
    });
    connect(&m_link, &SendLink::drained, this, [this] {
        if (m_wait == Wait::Output)
            checkWait();
    });
    connect(&m_link, &SendLink::lost, this, [this] {
        // Waiting on a line that is gone makes no sense: let the machine see the loss.
        if (m_wait == Wait::Output || m_wait == Wait::Cts) {
            m_wait = Wait::None;
            m_timer.stop();
            m_yield.start();
        }
    });
}

void FileSendJob::start()
{
    m_running = true;
    m_countTick.start();
    advance();
}

void FileSendJob::report()
{
    m_reported = m_machine->count().done();
    emit progressed(m_reported);
}

void FileSendJob::cancel()
{
    if (!m_running)
        return;
    m_machine->cancel();
    m_timer.stop();
    m_wait = Wait::None;
    m_yield.start();
}

void FileSendJob::checkWait()
{
    bool over = false;
    if (m_wait == Wait::Cts)
        over = m_link.cts() || !m_link.isUp();
    else if (m_wait == Wait::Output)
        over = m_link.queued() <= m_waitStep.until || !m_link.isUp() ||
               (m_waitStep.ms > 0 && m_waitStarted.elapsed() > m_waitStep.ms);
    if (over) {
        m_wait = Wait::None;
        m_timer.stop();
        advance();
    } else if (!m_timer.isActive()) {
        m_timer.start(kPollMs);
    }
}

void FileSendJob::advance()
{
    if (!m_running || m_wait != Wait::None)
        return;
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        if (m_stopCheck && m_stopCheck())
            m_machine->cancel();
        Step s = m_machine->next(m_link.isUp());
        if (m_machine->barMoved())
            report();
        switch (s.kind) {
        case Step::Kind::Write: m_link.write(s.bytes); break;
        case Step::Kind::Pause:
            m_wait = Wait::Timer;
            m_timer.start(s.ms);
            return;
        case Step::Kind::WaitCts:
            if (m_link.cts())
                break;
            m_wait = Wait::Cts;
            m_timer.start(kPollMs);
            return;
        case Step::Kind::WaitOutput:
            if (m_link.queued() <= s.above)
                break;
            m_wait = Wait::Output;
            m_waitStep = s;
            m_waitStarted.start();
            m_timer.start(kPollMs);
            return;
        case Step::Kind::Done: finish(s.outcome); return;
        }
        if (slice.elapsed() >= kSliceMs) {
            m_yield.start();
            return;
        }
    }
}

void FileSendJob::finish(Outcome outcome)
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    m_yield.stop();
    m_countTick.stop();
    report();
    emit finished(outcome);
}
