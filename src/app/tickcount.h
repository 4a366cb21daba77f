#pragma once

#include <QtGlobal>

// Milliseconds since an arbitrary start, as a 32-bit tick count.
qint64 TickCount();
