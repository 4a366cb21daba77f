/*
 * Closes a link, applies a change, then reopens it with a bounded number of attempts paced by a
 * single-shot timer, and reports once whether the link came up. A run counter lets each step
 * notice that a call into the target stopped or restarted the reopen meanwhile.
 */
#include "link/linkreopen.h"

#include <algorithm>
#include <utility>

LinkReopen::LinkReopen(ReopenTarget& target, QObject* parent) : QObject(parent), m_target(target)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LinkReopen::step);
}

void LinkReopen::start(std::function<void()> apply, int attempts, Pacing pacing, Done done)
{
    // Whoever waited on a reopen still running hears how it stands now, never nothing.
    stop();
    ++m_run;
    m_done = std::move(done);
    m_pacing = pacing;
    // Zero or negative attempts still make one open attempt.
    m_attemptsLeft = std::max(1, attempts);
    m_active = true;
    m_checking = false;
    const quint64 run = m_run;
    m_target.closeLink();
    // closeLink may have called start or stop; a changed run number means this start has been
    // superseded.
    if (run != m_run)
        return;
    if (apply)
        apply();
    m_timer.start(std::max(0, m_pacing.firstPauseMs));
}

void LinkReopen::step()
{
    if (!m_active)
        return;
    // Ticks alternate between an open and, when settleMs is positive, a later linkUp check; with
    // settleMs 0 the check follows the open at once.
    if (!m_checking) {
        --m_attemptsLeft;
        const quint64 run = m_run;
        m_target.openLink();
        if (run != m_run)
            return; // stopped or started afresh while the open ran
        if (m_pacing.settleMs > 0) {
            m_checking = true;
            m_timer.start(m_pacing.settleMs);
            return;
        }
    }
    m_checking = false;
    if (m_target.linkUp() || m_attemptsLeft <= 0) {
        finish();
        return;
    }
    m_timer.start(std::max(0, m_pacing.retryPauseMs));
}

void LinkReopen::finish()
{
    m_timer.stop();
    ++m_run;
    m_active = false;
    m_checking = false;
    m_attemptsLeft = 0;
    // The callback is cleared before it runs, so it fires once, and a done that starts a new
    // reopen keeps its own callback.
    if (auto done = std::exchange(m_done, nullptr))
        done(m_target.linkUp());
}

void LinkReopen::stop()
{
    if (m_active)
        finish();
}
