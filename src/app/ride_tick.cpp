// The ride tick: what a running session does every frame (riding time, the workout's ERG
// target, distance and elevation, statistics and chart samples). Main thread only; called
// by `update` after the frame's device events and companion commands.
#include "app/pelmora_app.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::app {
namespace {

// Half an hour of points at one per second: the charts never need more.
constexpr std::size_t kHistoryLimit = 1800;

void append_point(std::deque<PlotPoint>& history, double x, double y) {
    history.push_back({x, y});
    while (history.size() > kHistoryLimit) history.pop_front();
}

std::uint32_t clamp_to_u32(std::uint64_t v) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

void PelmoraApp::ride_tick(core::MonotonicClock::time_point now, double dt) {
    if (session_paused) return;

    elapsed_secs = 0;
    if (ride_started_at) {
        const auto ridden = now - *ride_started_at - paused_total;
        if (ridden > core::MonotonicClock::duration::zero()) {
            elapsed_secs = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(ridden).count());
        }
    }

    // Ending a finished workout leaves the rest of the tick to run: the last samples still
    // reach the charts shown after the ride.
    if (workout_ride && active_workout) update_workout_target();

    update_distance(dt);
    if (speed_kmh > 0 && grade_percent != 0) {
        elevation_m += (distance_m - last_elevation_distance_m) * std::tan(grade_percent / 100.0f);
        last_elevation_distance_m = distance_m;
    }

    sample_ride(dt);
}

void PelmoraApp::update_workout_target() {
    const core::Workout& workout = *active_workout;
    if (elapsed_secs >= workout.total_secs) {
        const std::string name = workout.name;
        status_message = finish_ride().value_or(fmt::format("Workout complete: {}", name));
        return;
    }
    const std::uint16_t watts =
        core::target_watts_at(workout, clamp_to_u32(elapsed_secs), config.active_profile().ftp);
    target_power_w = static_cast<float>(watts);
    // Recomputed every frame, but the trainer hears only whole-watt changes.
    if (last_sent_target_w != watts) {
        send_cmd(devices::command::SetTargetPower{watts});
        last_sent_target_w = watts;
    }
}

void PelmoraApp::update_distance(double dt) {
    // Trainers without a distance field: integrate speed until the trainer reports a total
    // of its own (the device-event handler marks that), which rules from then on.
    if (trainer_reports_distance_) return;
    if (speed_kmh > 0) distance_m += static_cast<float>(dt) / 3.6f * speed_kmh;
}

void PelmoraApp::sample_ride(double dt) {
    const float power = power_w;
    const std::uint16_t hr = heart_rate_bpm;
    const float cadence = cadence_rpm;

    if (session_stats) {
        core::RideSessionStats& s = *session_stats;
        s.power_sum += power;
        s.power_samples += 1;
        s.max_power_w = std::max(s.max_power_w, power);
        s.energy_j += dt * power;
        if (hr != 0) {
            s.hr_sum += hr;
            s.hr_samples += 1;
            s.max_hr_bpm = std::max(s.max_hr_bpm, hr);
        }
        if (cadence > 0) {
            s.cadence_sum += cadence;
            s.cadence_samples += 1;
        }
    }

    const auto x = static_cast<double>(elapsed_secs);
    append_point(power_history, x, power);
    if (hr != 0) append_point(hr_history, x, hr);
    append_point(speed_history, x, speed_kmh);
    append_point(elevation_history, x, elevation_m);
}

}  // namespace pelmora::app
