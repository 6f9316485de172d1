// The ride tick: what a running session does every frame (riding time, the workout's ERG
// target, distance), and the samples it takes every quarter second of riding (statistics,
// charts, elevation). Main thread only; called by `update` after the frame's device events
// and companion commands.
#include "app/pelmora_app.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::app {
namespace {

// Statistics and chart points are taken every quarter second of riding.
constexpr auto kSampleInterval = std::chrono::milliseconds(250);
constexpr double kSampleSpanSecs = 0.25;
// Seven and a half minutes of points: the "last 5 min" charts never need more.
constexpr std::size_t kHistoryLimit = 1800;
// A reading older than this is no longer the rider's: the device went quiet.
constexpr auto kReadingLifetime = std::chrono::seconds(3);

void append_point(std::deque<PlotPoint>& history, double x, double y) {
    history.push_back({x, y});
    while (history.size() > kHistoryLimit) history.pop_front();
}

std::uint32_t clamp_to_u32(std::uint64_t v) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

void PelmoraApp::ride_tick(core::MonotonicClock::time_point now, double /*dt*/) {
    if (session_paused) return;

    elapsed_secs = 0;
    auto ridden = core::MonotonicClock::duration::zero();
    if (ride_started_at) {
        ridden = std::max(ridden, now - *ride_started_at - paused_total);
        elapsed_secs = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(ridden).count());
    }

    // The ride's numbers are brought up to this moment first, so that a workout ending in
    // this tick stores all of them.
    follow_trainer_distance();
    // Every quarter second of riding weighs the same, however often the window draws.
    while (next_sample_at_ <= ridden) {
        sample_ride(next_sample_at_, kSampleSpanSecs);
        if (next_sample_at_ % std::chrono::seconds(1) == core::MonotonicClock::duration::zero()) {
            record_second(next_sample_at_, ridden);
        }
        next_sample_at_ += kSampleInterval;
    }
    checkpoint_if_due();

    if (workout_ride && active_workout) update_workout_target();
}

void PelmoraApp::record_second(core::MonotonicClock::duration at,
                               core::MonotonicClock::duration ridden) {
    core::RideSample s;
    s.second = clamp_to_u32(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count()));
    s.at = env_.wall_now() -
           std::chrono::duration_cast<std::chrono::system_clock::duration>(ridden - at);
    if (trainer_live_) {
        s.power_w = static_cast<std::uint16_t>(std::clamp(std::lround(power_w), 0L, 65535L));
        s.cadence_rpm = static_cast<std::uint8_t>(std::clamp(std::lround(cadence_rpm), 0L, 254L));
        s.speed_mps = std::max(0.0f, speed_kmh / 3.6f);
    }
    if (hr_live_ && heart_rate_bpm > 0) {
        s.heart_rate_bpm = static_cast<std::uint8_t>(std::min<std::uint16_t>(heart_rate_bpm, 254));
    }
    s.distance_m = distance_m;
    if (grade_percent != 0) s.grade_percent = grade_percent;
    if (target_power_w) {
        s.target_power_w =
            static_cast<std::uint16_t>(std::clamp(std::lround(*target_power_w), 0L, 65535L));
    }
    ride_track_.samples.push_back(s);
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

void PelmoraApp::follow_trainer_distance() {
    if (!trainer_total_m_) return;
    const float total = *trainer_total_m_;
    if (!trainer_origin_m_) {
        // The first total of this ride: whatever the trainer counted before is not ours.
        trainer_origin_m_ = total;
        distance_base_m_ = distance_m;
    }
    const float followed = distance_base_m_ + (total - *trainer_origin_m_);
    if (followed < distance_m) {
        // The trainer started counting again (a reconnect, a reset): carry on from here.
        trainer_origin_m_ = total;
        distance_base_m_ = distance_m;
        return;
    }
    distance_m = followed;
}

void PelmoraApp::sample_ride(core::MonotonicClock::duration at, double span_s) {
    const double x = std::chrono::duration<double>(at).count();
    const float power = power_w;
    const std::uint16_t hr = hr_live_ ? heart_rate_bpm : 0;
    const float cadence = cadence_rpm;

    if (session_stats) {
        core::RideSessionStats& s = *session_stats;
        // A device that is gone or silent adds nothing: its last values are not the ride.
        if (trainer_live_) {
            s.power_sum += power;
            s.power_samples += 1;
            s.max_power_w = std::max(s.max_power_w, power);
            s.energy_j += span_s * power;
            if (cadence > 0) {
                s.cadence_sum += cadence;
                s.cadence_samples += 1;
            }
        }
        if (hr != 0) {
            s.hr_sum += hr;
            s.hr_samples += 1;
            s.max_hr_bpm = std::max(s.max_hr_bpm, hr);
        }
    }

    if (trainer_live_) {
        // Trainers without a distance field: speed integrated until the trainer reports a
        // total of its own in this ride.
        if (!trainer_total_m_ && speed_kmh > 0) {
            distance_m += static_cast<float>(span_s) / 3.6f * speed_kmh;
        }
        append_point(power_history, x, power);
        append_point(speed_history, x, speed_kmh);
    }
    // Gain counts climbing only: a descent does not take back what was climbed. The mark
    // moves on every sample, so distance ridden before a grade never counts as climbing.
    if (speed_kmh > 0 && grade_percent > 0) {
        elevation_m += (distance_m - last_elevation_distance_m) * std::tan(grade_percent / 100.0f);
    }
    last_elevation_distance_m = distance_m;
    if (hr != 0) append_point(hr_history, x, hr);
    append_point(elevation_history, x, elevation_m);
}

void PelmoraApp::expire_stale_readings(core::MonotonicClock::time_point now) {
    const auto fresh = [now](const std::optional<core::MonotonicClock::time_point>& at) {
        return at && now - *at <= kReadingLifetime;
    };
    trainer_live_ = trainer_connected && fresh(trainer_reading_at_);
    if (!trainer_live_) {
        power_w = 0;
        cadence_rpm = 0;
        speed_kmh = 0;
    }
    hr_live_ = hr_connected && fresh(hr_reading_at_);
    if (!hr_live_) heart_rate_bpm = 0;
}

}  // namespace pelmora::app
