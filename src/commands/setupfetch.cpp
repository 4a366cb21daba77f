/*
 * Collects the reply to a setup-result query under two single-shot timers. start turns capture on,
 * arms the silence timer and sends the query. Each textCaptured call either rearms the silence
 * timer or, once the reply looks complete, stops it and arms the settle timer. end turns capture
 * off, takes the collected text and emits finished, marked complete only when the settle timer
 * fired.
 */
#include "commands/setupfetch.h"

#include "app/appstate.h"
#include "commands/setupreport.h"

#include <utility>

SetupResultFetch::SetupResultFetch(ReplyCaptureState& capture, std::function<void(const QString&)> sendFramed,
                                   QObject* parent)
    : QObject(parent), m_capture(capture), m_send(std::move(sendFramed))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { end(true); });
    connect(&m_silence, &QTimer::timeout, this, [this] { end(false); });
}

bool SetupResultFetch::start()
{
    if (m_running)
        return false;
    m_running = true;
    m_capture.CapturedReplies.clear();
    m_capture.ReplyCapture = 1;
    m_silence.start();
    m_send(QStringLiteral("?TESTIP"));
    return true;
}

void SetupResultFetch::textCaptured()
{
    // Once settling has begun, later text still collects but restarts no timer.
    if (!m_running || m_settle.isActive())
        return;
    if (setupreport::ReplyComplete(m_capture.CapturedReplies)) {
        m_silence.stop();
        m_settle.start();
    } else {
        m_silence.start();
    }
}

void SetupResultFetch::cancel()
{
    if (m_running)
        end(false);
}

void SetupResultFetch::end(bool complete)
{
    if (!m_running)
        return;
    // Cleared first, so a second timeout or a cancel arriving later finds nothing to end.
    m_running = false;
    m_settle.stop();
    m_silence.stop();
    m_capture.ReplyCapture = 0;
    const QString reply = std::exchange(m_capture.CapturedReplies, QString());
    emit finished(reply, complete);
}
