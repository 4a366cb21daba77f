/*
 * Waits that keep the window responsive: events are pumped before and between short sleeps, so
 * handlers can run re-entrantly during any wait.
 */
#include "app/eventpump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace EventPump {

void pump()
{
    // Does nothing while no application object exists.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void sleepMs(int ms)
{
    QElapsedTimer t;
    t.start();
    pump();
    while (t.elapsed() < ms) {
        const int left = ms - static_cast<int>(t.elapsed());
        QThread::msleep(static_cast<unsigned long>(std::clamp(left, 1, 5)));
        pump();
    }
}

bool waitUntil(const std::function<bool()>& done, int limitMs, int stepMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        pump();
        if (done())
            return true;
        // done() is tested before the limit, so a limit of 0 still checks once.
        if (limitMs >= 0 && t.elapsed() >= limitMs)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::max(stepMs, 1)));
    }
}

} // namespace EventPump
