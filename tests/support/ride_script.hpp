// Helpers for driving rides through the whole application with the test clock: workouts
// built in place, frames run over a stretch of riding time, and the trainer commands seen.
#pragma once

#include "support/app_harness.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace pelmora::testing {

using namespace std::chrono_literals;

// (duration in seconds, power at start, power at end) per segment, laid end to end.
inline core::Workout make_workout(std::string name,
                                  std::vector<std::tuple<std::uint32_t, float, float>> parts) {
    core::Workout w;
    w.name = std::move(name);
    std::uint32_t t = 0;
    for (const auto& [duration, start, end] : parts) {
        w.segments.push_back({"Steady", t, duration, start, end});
        t += duration;
    }
    w.total_secs = t;
    return w;
}

// A rider on the harness's application with this FTP and these workouts in the library.
inline void set_up_rider(AppHarness& h, std::uint16_t ftp, std::vector<core::Workout> library) {
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = ftp; });
    std::vector<storage::WorkoutEntry> entries;
    for (auto& w : library) entries.push_back({std::move(w)});
    h.app->for_tests().library.set_for_tests(std::move(entries));
}

// Writes route files (name, contents) into the settings folder's routes, has the list read
// again and waits until it is.
inline void load_routes(AppHarness& h,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    const auto routes = h.home / "config" / "routes";
    std::filesystem::create_directories(routes);
    for (const auto& [name, text] : files) write_file(routes / name, text);
    h.app->reload_routes();
    while (h.app->routes_loading()) {
        h.app->routes();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    h.app->routes();
}

// What the connected devices notify while a test rides, before every frame.
struct Feed {
    std::optional<devices::event::TrainerData> trainer;
    std::optional<std::uint16_t> bpm;
};

// The same configuration folder, opened again by a new start of the program.
inline AppHarness::Options reopening(const storage::ConfigLocation& location) {
    AppHarness::Options o;
    o.environment = [location](app::AppEnvironment& env) { env.config_location = location; };
    return o;
}

// Reports the trainer and the strap connected, as the device manager does.
inline void connect_devices(AppHarness& h) {
    h.send(
        devices::event::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.send(devices::event::RoleStatus{core::DeviceRole::HeartRate,
                                      devices::ConnectionState::Connected});
}

// Runs frames every `step` until `span` has passed, the devices notifying `feed` before each.
inline void ride_for(AppHarness& h, std::chrono::milliseconds span,
                     std::chrono::milliseconds step = 250ms, const Feed& feed = {}) {
    for (auto done = 0ms; done < span; done += step) {
        if (feed.trainer) h.send(*feed.trainer);
        if (feed.bpm) h.send(devices::event::HeartRateReading{*feed.bpm});
        h.advance(step);
        h.frame();
    }
}

// The watts of the SetTargetPower commands among `commands`, in order.
inline std::vector<std::uint16_t> targets_in(const std::vector<devices::BleCommand>& commands) {
    std::vector<std::uint16_t> out;
    for (const auto& c : commands) {
        if (const auto* t = std::get_if<devices::command::SetTargetPower>(&c))
            out.push_back(t->watts);
    }
    return out;
}

// The commands with the SetTargetPower ones left out: the session's control sequence.
inline std::vector<devices::BleCommand> control_in(
    const std::vector<devices::BleCommand>& commands) {
    std::vector<devices::BleCommand> out;
    for (const auto& c : commands) {
        if (!std::holds_alternative<devices::command::SetTargetPower>(c)) out.push_back(c);
    }
    return out;
}

inline core::RideRecord stored_ride(std::string title, std::uint64_t secs) {
    core::RideRecord r;
    r.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + secs).substr(0, 12);
    r.profile_id = "rider-1";
    r.profile_name = "Rider";
    r.started_at = core::to_local(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1) +
                                  std::chrono::seconds(secs));
    r.title = std::move(title);
    r.duration_secs = secs;
    return r;
}

}  // namespace pelmora::testing
