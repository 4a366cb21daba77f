/*
 * Counts milliseconds from the first call, masked to 31 bits, so it wraps after about 24.8 days.
 */
#include "app/tickcount.h"

#include <QElapsedTimer>

qint64 TickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed() & 0x7FFFFFFF;
}
