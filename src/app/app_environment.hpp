// What the application takes from the world outside: clocks, where its files live, and the
// update check. The process passes the real ones; tests pass their own.
#pragma once

#include "update/update_check.hpp"

#include <chrono>
#include <functional>

namespace pelmora::app {

using MonotonicClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

struct AppEnvironment {
    std::function<MonotonicClock::time_point()> monotonic_now = [] { return MonotonicClock::now(); };
    std::function<WallClock::time_point()> wall_now = [] { return WallClock::now(); };
    // Runs on a background thread; the result goes to the frame loop through a channel.
    std::function<update::UpdateCheckResult()> check_for_update = [] {
        return update::check_for_update(update::kCurrentVersion);
    };

    // The real process: system clocks, the rider's folders, the release server.
    static AppEnvironment from_process();
};

}  // namespace pelmora::app
