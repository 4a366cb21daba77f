#pragma once

#include <functional>

// Every long operation of the program waits in a loop that lets the window handle its pending
// events between short sleeps; receive handlers, timers and Cancel buttons run inside those
// loops. All such waits go through here so the re-entrancy has one home.
namespace EventPump {

// Processes the pending events once.
void pump();

// Sleeps `ms` milliseconds while pumping events (in steps of at most 5 ms).
void sleepMs(int ms);

// Pumps until `done()` is true or `limitMs` elapsed (limitMs < 0: no limit). Sleeps `stepMs`
// between checks. Returns whether the condition came true.
bool waitUntil(const std::function<bool()>& done, int limitMs, int stepMs = 5);

} // namespace EventPump
