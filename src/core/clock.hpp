// The program's two clocks and how they are handed around. Code that needs the time takes
// one of these functions, so tests run it on a clock of their own. Any thread.
#pragma once

#include <chrono>
#include <functional>

namespace pelmora::core {

// Riding time, timers and frame intervals: never jumps.
using MonotonicClock = std::chrono::steady_clock;
// Dates of rides, local years, file stamps.
using WallClock = std::chrono::system_clock;

using MonotonicNow = std::function<MonotonicClock::time_point()>;
using WallNow = std::function<WallClock::time_point()>;

inline MonotonicNow system_monotonic_now() {
    return [] { return MonotonicClock::now(); };
}
inline WallNow system_wall_now() {
    return [] { return WallClock::now(); };
}

}  // namespace pelmora::core
