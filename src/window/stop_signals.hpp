// SIGTERM, SIGINT and SIGHUP end the program like a closed window: the ride is stored and
// the configuration saved. The signals are never handled asynchronously: they are blocked in
// every thread and one thread waits for them, then asks the frame loop to close.
#pragma once

#include <functional>

namespace pelmora::window {

// Blocks the stop signals in the calling thread and every thread it starts later. Call first
// in main, before any thread exists.
void block_stop_signals();

// Starts the thread that waits for a stop signal and then calls `on_stop` (once).
void watch_stop_signals(std::function<void()> on_stop);

}  // namespace pelmora::window
