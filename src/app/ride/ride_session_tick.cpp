// What a running ride does every frame: riding time, the samples due on riding time
// (statistics, charts, elevation, one track sample per second), distance, the workout's
// target, and the coach's turn.
#include "app/ride/ride_session.hpp"
#include "core/analysis/w_prime_balance.hpp"
#include "core/ramp_test.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::app {
namespace {

// Statistics and chart points are taken every quarter second of riding.
constexpr auto kSampleInterval = std::chrono::milliseconds(250);
constexpr double kSampleSpanSecs = 0.25;
constexpr float kFailureCadenceRpm = 40;
constexpr double kFailureSecs = 5;

std::uint32_t clamp_to_u32(std::uint64_t v) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

TrainerCommands RideSession::tick(core::MonotonicClock::time_point now, const Readings& readings) {
    TrainerCommands out;
    readings_ = readings;
    if (complete_ || ended_) return out;
    if (clock_.paused()) {
        rest_w_prime(now);
        return out;
    }
    rested_secs_ = 0;

    const auto ridden = clock_.ridden(now);
    ridden_ = ridden;
    elapsed_secs_ = clock_.elapsed_secs(now);

    // The ride's numbers are brought up to this moment first, so that a workout ending in
    // this tick stores all of them. On a route the distance is the speed model's, never the
    // trainer's wheel.
    if (!route_ride()) follow_trainer_distance();
    // Every quarter second of riding weighs the same, however often the window draws.
    while (next_sample_at_ <= ridden && !complete_) {
        sample(next_sample_at_, kSampleSpanSecs);
        if (next_sample_at_ % std::chrono::seconds(1) == core::MonotonicClock::duration::zero()) {
            record_second(next_sample_at_, now);
        }
        next_sample_at_ += kSampleInterval;
    }

    if (complete_) return out;  // a ramp test the rider could not hold any more, a route's end

    if (route_ride()) {
        // The grade under the wheel now; the trainer hears it when it moved enough.
        decide_target();
        hold(out);
        return out;
    }

    if (const core::Workout* w = workout()) {
        // The workout file's own messages, each at its second (one skipped past stays unsaid).
        const std::uint64_t position = workout_position_secs();
        while (next_text_ < w->texts.size() && w->texts[next_text_].at_secs <= position) {
            const core::WorkoutText& t = w->texts[next_text_++];
            if (position - t.at_secs <= 2) coach_.show(t.text, core::CueTone::encourage, now);
        }
        if (position >= w->total_secs) {
            complete_ = true;
            return out;
        }
        // Recomputed every frame, but the trainer hears only whole-watt changes.
        decide_target();
        hold(out);
    } else if (target_) {
        // A free ride's target: power match and comfort may change what is sent.
        hold(out);
    }
    return out;
}

void RideSession::record_second(core::MonotonicClock::duration at,
                                core::MonotonicClock::time_point now) {
    const Readings& r = readings_;
    core::RideSample s;
    s.second = clamp_to_u32(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count()));
    // The second's own instant: riding time `at` lies this far before now.
    s.at = clock_.wall_at(now) -
           std::chrono::duration_cast<core::WallClock::duration>(clock_.ridden(now) - at);
    if (r.power_live()) {
        s.power_w = static_cast<std::uint16_t>(std::clamp(std::lround(r.power_w), 0L, 65535L));
    }
    using core::DeviceRole;
    const auto live = [this](DeviceRole role, bool is_live, bool gave_power) {
        core::RideDevice& d = devices_[static_cast<std::size_t>(role)];
        d.role = role;
        d.live_secs += is_live;
        d.power_secs += gave_power;
    };
    live(DeviceRole::Trainer, r.trainer_live, r.trainer_live && !r.power_meter_live);
    live(DeviceRole::HeartRate, r.hr_live, false);
    live(DeviceRole::PowerMeter, r.power_meter_live, r.power_meter_live);
    live(DeviceRole::CadenceSensor, r.cadence_sensor_live, false);
    if (r.trainer_live || r.cadence_live) {
        s.cadence_rpm = static_cast<std::uint8_t>(std::clamp(std::lround(r.cadence_rpm), 0L, 254L));
    }
    if (speed_model_) {
        s.speed_mps = static_cast<float>(speed_model_->speed_mps());
    } else if (r.trainer_live) {
        s.speed_mps = std::max(0.0f, r.speed_kmh / 3.6f);
    }
    if (r.hr_live && r.heart_rate_bpm > 0) {
        s.heart_rate_bpm =
            static_cast<std::uint8_t>(std::min<std::uint16_t>(r.heart_rate_bpm, 254));
    }
    s.distance_m = distance_m_;
    if (grade_percent_ != 0) s.grade_percent = grade_percent_;
    if (const RouteRide* route = route_ride(); route && route->course) {
        const double at_m = route_position_m();
        const auto place = core::place_at(route->course->route, at_m);
        s.place =
            core::RoutePlaceSample{place.lat_deg, place.lon_deg,
                                   static_cast<float>(route->course->profile.elevation_at(at_m))};
        s.grade_percent = grade_percent_;
    }
    if (target_) s.target_power_w = target_->watts;
    track_.samples.push_back(s);
    // The second as recorded, so the ride page works out the same balance from the file.
    if (w_prime_model_) {
        w_prime_j_ = core::w_prime_step(w_prime_j_, static_cast<float>(s.power_w.value_or(0)),
                                        *w_prime_model_);
    }
}

void RideSession::rest_w_prime(core::MonotonicClock::time_point now) {
    if (!w_prime_model_) return;
    const auto whole = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(clock_.paused_for(now)).count());
    for (; rested_secs_ < whole; ++rested_secs_) {
        w_prime_j_ = core::w_prime_step(w_prime_j_, 0.0f, *w_prime_model_);
    }
}

std::optional<float> RideSession::w_prime_joules() const {
    if (!w_prime_model_) return std::nullopt;
    return w_prime_j_;
}

std::optional<float> RideSession::w_prime_percent() const {
    if (!w_prime_model_) return std::nullopt;
    return core::w_prime_percent(w_prime_j_, w_prime_model_->w_prime_joules);
}

void RideSession::follow_trainer_distance() {
    if (!readings_.trainer_distance_m) return;
    const float total = *readings_.trainer_distance_m;
    if (!trainer_origin_m_) {
        // The first total of this ride: whatever the trainer counted before is not ours.
        trainer_origin_m_ = total;
        distance_base_m_ = distance_m_;
    }
    const float followed = distance_base_m_ + (total - *trainer_origin_m_);
    if (followed < distance_m_) {
        // The trainer started counting again (a reconnect, a reset): carry on from here.
        trainer_origin_m_ = total;
        distance_base_m_ = distance_m_;
        return;
    }
    distance_m_ = followed;
}

void RideSession::sample(core::MonotonicClock::duration at, double span_s) {
    const Readings& r = readings_;
    const double x = std::chrono::duration<double>(at).count();
    const float power = r.power_w;
    const std::uint16_t hr = r.hr_live ? r.heart_rate_bpm : 0;
    const float cadence = r.cadence_rpm;

    if (target_ && !trainer_stopped_) {
        erg_.sample({std::chrono::duration_cast<std::chrono::milliseconds>(at), span_s,
                     target_->watts, r.power_meter_live, r.power_w, r.cadence_known(), cadence});
    }

    core::RideSessionStats& s = stats_;
    // A device that is gone or silent adds nothing: its last values are not the ride.
    if (r.power_live()) {
        s.power_sum += power;
        s.power_samples += 1;
        s.max_power_w = std::max(s.max_power_w, power);
        s.energy_j += span_s * power;
        RideCharts::append(charts_.power, x, power);
    }
    if ((r.trainer_live || r.cadence_live) && cadence > 0) {
        s.cadence_sum += cadence;
        s.cadence_samples += 1;
    }
    if (const RouteRide* route = route_ride(); route && route->course) {
        ride_route(*route, r.power_live() ? power : 0.0f, span_s, x);
        RideCharts::append(charts_.speed, x, static_cast<float>(route_speed_mps() * 3.6));
    } else if (r.trainer_live) {
        // Trainers without a distance field: speed integrated until the trainer reports a
        // total of its own in this ride.
        if (!trainer_origin_m_ && r.speed_kmh > 0) {
            distance_m_ += static_cast<float>(span_s) / 3.6f * r.speed_kmh;
        }
        RideCharts::append(charts_.speed, x, r.speed_kmh);
    }
    if (hr != 0) {
        s.hr_sum += hr;
        s.hr_samples += 1;
        s.max_hr_bpm = std::max(s.max_hr_bpm, hr);
        RideCharts::append(charts_.hr, x, hr);
    }
    // A ramp test ends when the rider can no longer turn the pedals: under 40 rpm for 5 s
    // after the warm-up, or without any cadence source, under half the step's target for 5 s.
    // Only live readings judge: a trainer gone quiet reads 0 and must not end the test.
    const core::Workout* w = workout();
    if (w && w->until_failure && at >= std::chrono::seconds(core::kRampWarmupSecs)) {
        const bool judged = r.cadence_known() || r.power_live();
        const bool failing = r.cadence_known()
                                 ? cadence < kFailureCadenceRpm
                                 : r.power_live() && target_ && power < target_->watts / 2.0f;
        failing_secs_ = judged && failing ? failing_secs_ + span_s : 0.0;
        if (failing_secs_ >= kFailureSecs) complete_ = true;
    }
    // Gain counts climbing only: a descent does not take back what was climbed. The mark
    // moves on every sample, so distance ridden before a grade never counts as climbing.
    // A route's climb is its profile's, counted in ride_route.
    if (!route_ride() && r.speed_kmh > 0 && grade_percent_ > 0) {
        elevation_m_ +=
            (distance_m_ - last_elevation_distance_m_) * std::tan(grade_percent_ / 100.0f);
    }
    last_elevation_distance_m_ = distance_m_;
    RideCharts::append(charts_.elevation, x, elevation_m_);
}

void RideSession::ride_route(const RouteRide& route, float power_w, double span_s, double at_s) {
    const core::Course& course = *route.course;
    const double from_m = route_position_m();
    const double grade = course.profile.grade_at(from_m);
    const double v = speed_model_->step(power_w, grade, span_s);
    distance_m_ += static_cast<float>(v * span_s);
    route_at_s_ = at_s;
    const double length = course.length_m();
    const double to_m = route_position_m();
    if (lap_ == 1) note_splits(course, from_m, to_m, at_s - span_s, at_s);
    if (to_m >= length) {
        if (course.loop) {
            // A loop goes on into its next lap from where the rider crossed the line.
            lap_started_s_ =
                to_m > from_m ? at_s - span_s + (length - from_m) / (to_m - from_m) * span_s : at_s;
            lap_start_m_ += length;
            ++lap_;
            route_elevation_at_m_ = course.profile.elevation_at(0);
        } else {
            // The road ends here: the ride's distance is the route's.
            distance_m_ = static_cast<float>(lap_start_m_ + length);
            complete_ = true;
        }
    }
    const double elevation = course.profile.elevation_at(route_position_m());
    const double rise = elevation - route_elevation_at_m_;
    if (rise > 0) elevation_m_ += static_cast<float>(rise);
    if (rise < 0) descent_m_ -= static_cast<float>(rise);
    route_elevation_at_m_ = elevation;
}

void RideSession::note_splits(const core::Course& course, double from_m, double to_m, double from_s,
                              double to_s) {
    const double last_mark = std::floor(course.length_m() / core::kGhostStepM) * core::kGhostStepM;
    for (double mark = core::kGhostStepM * static_cast<double>(lap_splits_.size() + 1);
         mark <= std::min(to_m, last_mark) && to_m > from_m; mark += core::kGhostStepM) {
        lap_splits_.push_back(
            static_cast<float>(from_s + (mark - from_m) / (to_m - from_m) * (to_s - from_s)));
    }
}

std::optional<GhostNow> RideSession::route_ghost() const {
    const RouteRide* route = route_ride();
    if (!route || route->ghost.empty()) return std::nullopt;
    // Each lap races the ghost's first: the time since this lap began, at the place in it.
    const double lap_secs = route_at_s_ - lap_started_s_;
    const auto gap = core::ghost_gap_secs(route->ghost, route_position_m(), lap_secs);
    if (!gap) return std::nullopt;
    return GhostNow{*gap, core::ghost_distance_at(route->ghost, lap_secs)};
}

std::optional<core::CoachCue> RideSession::coach_step(core::MonotonicClock::time_point now,
                                                      double dt,
                                                      core::WallClock::time_point wall_now,
                                                      std::uint16_t max_hr_bpm) {
    core::CoachInput in;
    in.power_w = readings_.power_w;
    in.cadence_rpm = readings_.cadence_rpm;
    in.heart_rate_bpm = readings_.heart_rate_bpm;
    in.max_hr_bpm = max_hr_bpm;
    in.elapsed_secs = elapsed_secs_;
    in.paused = clock_.paused();
    // The coach holds the rider to what the trainer was asked to hold.
    in.target_power_w = target_power_w();
    in.target_hr_zone = target_hr_zone();
    in.w_prime_percent = w_prime_percent();
    in.now = now;
    in.dt = static_cast<float>(dt);
    in.wall_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(wall_now.time_since_epoch()).count();
    return core::coach_step(coach_, in);
}

}  // namespace pelmora::app
