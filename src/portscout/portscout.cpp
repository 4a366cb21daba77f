// The library's single entry point. Everything else in the library is hidden
// (see portscout.map): the main program binds this one name, nothing more.

#include <cstdint>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "portscout.h"
#include "portscoutcore.h"

namespace {

// The caller is the main window's thread; letting its events run keeps the
// window responsive while the search sleeps. A process without a Qt
// application (a test or the probe) has nothing to dispatch.
void dispatchPendingEvents()
{
    if (QCoreApplication::instance() && QAbstractEventDispatcher::instance())
        QCoreApplication::processEvents();
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t Portscout(std::int32_t after)
{
    try {
        portscout::DeadlinePacer pacer(dispatchPendingEvents);
        return portscout::findReaderPort(after, portscout::environmentFromProcess(), pacer);
    } catch (...) {
        // Nothing may unwind into a caller that only knows a C signature.
        return 0;
    }
}
