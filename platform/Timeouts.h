#pragma once
// Timers that belong to no window, and handling what the event loop has
// waiting, both on the user-interface thread's main loop.

#include <functional>

namespace Platform {

// Runs the callback once the main loop has run for ms milliseconds (until
// stopped); answers its id, never 0.
unsigned StartTimeout(unsigned ms, std::function<void()> callback);
// Nothing for 0 or an id that has fired.
void StopTimeout(unsigned id);

// Handles every event already waiting, without waiting for more; nothing
// without a display.
void HandlePendingEvents();

} // namespace Platform
