// What the application takes from the world outside: clocks, where its files live, and the
// update check. The process passes the real ones; tests pass their own.
#pragma once

#include "storage/config_dir.hpp"
#include "storage/workout_library.hpp"
#include "update/update_check.hpp"

#include <chrono>
#include <functional>

namespace pelmora::app {

using MonotonicClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

struct AppEnvironment {
    std::function<MonotonicClock::time_point()> monotonic_now = [] { return MonotonicClock::now(); };
    std::function<WallClock::time_point()> wall_now = [] { return WallClock::now(); };
    // Where config.json, ride_history.json and the rider's workouts live.
    storage::ConfigLocation config_location;
    // Where workouts are looked for; the process's own folders by default.
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path& config_dir)>
        workout_directories = [](const std::filesystem::path& config_dir) {
            return storage::workout_directories(config_dir);
        };
    // Runs on a background thread; the result goes to the frame loop through a channel.
    std::function<update::UpdateCheckResult()> check_for_update = [] {
        return update::check_for_update(update::kCurrentVersion);
    };

    // The real process: system clocks, the rider's folders, the release server.
    static AppEnvironment from_process();
};

}  // namespace pelmora::app
