// Starting a ride, pausing and resuming it, skipping through a workout, the free ride's
// control, and what the ride hands over at its end.
#include "app/ride/ride_session.hpp"
#include "core/overloaded.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pelmora::app {
namespace {

constexpr std::uint64_t kCheckpointEverySecs = 30;
// A route's grade goes to the trainer when it moved by a tenth of a percent, once a second.
constexpr int kRouteGradeStepHundredths = 10;
constexpr auto kRouteGradeEvery = std::chrono::seconds(1);

core::RideKind record_kind(const SessionKind& kind) {
    return std::holds_alternative<WorkoutRide>(kind) ? core::RideKind::Workout
                                                     : core::RideKind::FreeRide;
}

std::uint32_t clamp_to_u32(std::uint64_t v) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

RideSession::RideSession(RideStart start)
    : id_(std::move(start.id)),
      kind_(std::move(start.kind)),
      clock_(start.now, start.wall_now),
      ftp_(start.ftp),
      trainer_(start.trainer),
      stats_(core::RideSessionStats::start(std::move(start.title), record_kind(kind_),
                                           start.local_now)),
      next_sample_at_(std::chrono::milliseconds(250)),
      next_checkpoint_secs_(kCheckpointEverySecs) {
    track_.started_at = start.wall_now;
    if (start.critical_power.cp_watts > 0 && start.critical_power.w_prime_joules > 0) {
        w_prime_model_ =
            core::CriticalPower{static_cast<float>(start.critical_power.cp_watts),
                                static_cast<float>(start.critical_power.w_prime_joules)};
        w_prime_j_ = w_prime_model_->w_prime_joules;
    }
    if (const core::Workout* w = workout(); w && w->until_failure) {
        // A ramp test ends when the rider cannot turn the pedals; easing off would hide it.
        erg_ = ErgAdjust(false);
    }
    if (const core::Workout* w = workout()) {
        for (const auto& segment : w->segments) track_.segment_starts.push_back(segment.start_secs);
    }
    if (auto* free = std::get_if<FreeRide>(&kind_)) {
        // An easy start the rider steps up from, within what the trainer can hold.
        free->erg_target_w =
            stepped_erg_target_w(first_erg_target_w(ftp_), 0, false,
                                 free_ride_limits(trainer_.power, trainer_.inclination));
    }
    if (const auto* route = route_ride(); route && route->course) {
        speed_model_.emplace(route->mass_kg);
        route_elevation_at_m_ = route->course->profile.elevation_at(0);
    }
    // A workout's target follows riding time from the first tick on.
    if (!workout()) decide_target();
}

TrainerCommands RideSession::opening_commands() {
    TrainerCommands out{devices::command::RequestControl{}, devices::command::StartOrResume{}};
    hold(out);
    return out;
}

const core::Workout* RideSession::workout() const {
    if (const auto* w = std::get_if<WorkoutRide>(&kind_)) return &w->workout;
    return nullptr;
}

std::optional<std::uint8_t> RideSession::target_hr_zone() const {
    if (ended_) return std::nullopt;
    if (const auto* z = std::get_if<ZoneRide>(&kind_)) return z->zone;
    return std::nullopt;
}

std::optional<float> RideSession::target_power_w() const {
    if (!target_ || ended_) return std::nullopt;
    return static_cast<float>(target_->watts);
}

void RideSession::decide_target() {
    std::visit(
        core::Overloaded{
            [&](const FreeRide& f) {
                // A free ride's target is the rider's only while a trainer holds it.
                const bool holds = trainer_.can_hold();
                if (f.mode == FreeRideMode::Erg) {
                    grade_percent_ = 0;
                    target_.reset();
                    if (holds) target_ = held_target(f.erg_target_w, trainer_);
                } else {
                    target_.reset();
                    grade_percent_ = f.grade_percent;
                }
            },
            [&](const WorkoutRide& w) {
                const std::uint16_t asked = core::at_intensity(
                    core::target_watts_at(w.workout, clamp_to_u32(workout_position_secs()), ftp_),
                    intensity_pct_);
                target_ = held_target(asked, trainer_);
            },
            [&](const ZoneRide&) { target_.reset(); },
            [&](const RouteRide& r) {
                // The road decides; what is shown and recorded is its real grade.
                target_.reset();
                grade_percent_ =
                    r.course
                        ? static_cast<float>(100.0 * r.course->profile.grade_at(route_position_m()))
                        : 0.0f;
            },
        },
        kind_);
}

void RideSession::hold(TrainerCommands& out) {
    if (trainer_stopped_) return;
    if (target_) {
        // Power match and comfort adjust what is sent, within what the trainer can hold.
        const std::uint16_t watts = held_target(erg_.watts(target_->watts), trainer_).watts;
        if (sent_target_w_ != watts) {
            out.push_back(devices::command::SetTargetPower{watts});
            sent_target_w_ = watts;
            sent_grade_.reset();
        }
    }
    const FreeRide* free = free_ride();
    if (free && free->mode == FreeRideMode::Grade && trainer_.can_hold()) {
        const std::int16_t grade = grade_hundredths(free->grade_percent);
        if (sent_grade_ != grade) {
            out.push_back(devices::command::SetGrade{grade});
            sent_grade_ = grade;
            sent_target_w_.reset();
        }
    }
    const RouteRide* route = route_ride();
    if (route && route->course && trainer_.can_hold()) {
        const std::int16_t grade = route_grade_hundredths(*route);
        // A fresh link, a resume or a new difficulty (nothing sent) goes at once; otherwise
        // only a change the rider can feel, and not more than once a second.
        const bool due =
            !sent_grade_ || (std::abs(grade - *sent_grade_) >= kRouteGradeStepHundredths &&
                             (!grade_sent_at_ || ridden_ - *grade_sent_at_ >= kRouteGradeEvery));
        if (due && sent_grade_ != grade) {
            out.push_back(devices::command::SetGrade{grade});
            sent_grade_ = grade;
            grade_sent_at_ = ridden_;
            sent_target_w_.reset();
        }
    }
}

std::int16_t RideSession::route_grade_hundredths(const RouteRide& route) const {
    const FreeRideLimits limits = free_ride_limits(trainer_.power, trainer_.inclination);
    const float sent =
        grade_percent_ * static_cast<float>(std::clamp(route.difficulty_pct, 0, 100)) / 100.0f;
    return grade_hundredths(std::clamp(sent, limits.min_grade_percent, limits.max_grade_percent));
}

std::optional<float> RideSession::sent_grade_percent() const {
    if (!sent_grade_ || ended_) return std::nullopt;
    return static_cast<float>(*sent_grade_) / 100.0f;
}

TrainerCommands RideSession::set_difficulty(int percent) {
    TrainerCommands out;
    auto* route = std::get_if<RouteRide>(&kind_);
    if (!route || ended_) return out;
    route->difficulty_pct = std::clamp(percent, 0, 100);
    sent_grade_.reset();
    hold(out);
    return out;
}

RideSession::Control RideSession::pause(core::MonotonicClock::time_point now,
                                        ControlSource source) {
    Control out;
    out.changed = clock_.pause(now);
    if (out.changed) track_pause_started_ = clock_.wall_at(now);
    if (source == ControlSource::RideScreen) {
        // Sent on every press; the trainer drops its target with it.
        out.commands.push_back(devices::command::Stop{});
        trainer_stopped_ = true;
        sent_target_w_.reset();
        sent_grade_.reset();
    }
    return out;
}

RideSession::Control RideSession::resume(core::MonotonicClock::time_point now,
                                         ControlSource source) {
    Control out;
    out.changed = clock_.resume(now);
    if (out.changed && track_pause_started_) {
        track_.pauses.push_back({*track_pause_started_, clock_.wall_at(now)});
        track_pause_started_.reset();
    }
    // Whoever resumes, a trainer stopped by the ride screen's pause is started again and
    // given its target back; the ride screen's button does so on every press.
    if (source == ControlSource::RideScreen || trainer_stopped_) {
        out.commands.push_back(devices::command::StartOrResume{});
        trainer_stopped_ = false;
        sent_target_w_.reset();
        sent_grade_.reset();
    }
    hold(out.commands);
    return out;
}

TrainerCommands RideSession::skip_interval(core::MonotonicClock::time_point now) {
    TrainerCommands out;
    const core::Workout* w = workout();
    if (!w || complete_ || ended_) return out;
    const std::uint64_t position = workout_position_secs();
    const auto index = core::segment_index_at(*w, clamp_to_u32(position));
    if (!index) return out;
    const core::WorkoutSegment& segment = w->segments[*index];
    const std::uint64_t end = std::uint64_t{segment.start_secs} + segment.duration_secs;
    if (end >= w->total_secs) {
        complete_ = true;
        return out;
    }
    // The skip ends a pause too.
    if (clock_.resume(now) && track_pause_started_) {
        track_.pauses.push_back({*track_pause_started_, clock_.wall_at(now)});
        track_pause_started_.reset();
    }
    // The next segment starts with the riding second under way: the laps follow.
    skipped_secs_ += end - position;
    for (std::size_t i = *index + 1; i < track_.segment_starts.size(); ++i) {
        track_.segment_starts[i] = clamp_to_u32(w->segments[i].start_secs - skipped_secs_);
    }
    segment_starts_moved_ = true;
    if (trainer_stopped_) {
        out.push_back(devices::command::StartOrResume{});
        trainer_stopped_ = false;
    }
    // The next segment's target goes out even when it equals the last one sent.
    sent_target_w_.reset();
    decide_target();
    hold(out);
    return out;
}

bool RideSession::intensity_adjustable() const {
    const core::Workout* w = workout();
    return w && !w->until_failure && !ended_;
}

TrainerCommands RideSession::set_intensity(int percent) {
    TrainerCommands out;
    if (!intensity_adjustable()) return out;
    intensity_pct_ = std::clamp(percent, core::kMinIntensityPct, core::kMaxIntensityPct);
    decide_target();
    hold(out);
    return out;
}

std::optional<core::WorkoutStep> RideSession::workout_step() const {
    const core::Workout* w = workout();
    if (!w) return std::nullopt;
    return core::workout_step_at(*w, clamp_to_u32(workout_position_secs()), ftp_, intensity_pct_);
}

TrainerCommands RideSession::set_free_ride_mode(FreeRideMode mode) {
    TrainerCommands out;
    auto* free = std::get_if<FreeRide>(&kind_);
    if (!free || (trainer_.connected && !trainer_.controllable)) return out;
    free->mode = mode;
    sent_grade_.reset();
    sent_target_w_.reset();
    decide_target();
    hold(out);
    return out;
}

TrainerCommands RideSession::step_free_ride(int steps, bool big) {
    TrainerCommands out;
    auto* free = std::get_if<FreeRide>(&kind_);
    if (!free || (trainer_.connected && !trainer_.controllable)) return out;
    const FreeRideLimits limits = free_ride_limits(trainer_.power, trainer_.inclination);
    if (free->mode == FreeRideMode::Erg) {
        free->erg_target_w = stepped_erg_target_w(free->erg_target_w, steps, big, limits);
    } else {
        free->grade_percent = stepped_grade_percent(free->grade_percent, steps, big, limits);
    }
    decide_target();
    hold(out);
    return out;
}

TrainerCommands RideSession::trainer_changed(const TrainerAbility& trainer) {
    TrainerCommands out;
    if (trainer == trainer_) return out;
    trainer_ = trainer;
    if (auto* free = std::get_if<FreeRide>(&kind_)) {
        // The card shows what the trainer holds.
        const FreeRideLimits limits = free_ride_limits(trainer_.power, trainer_.inclination);
        free->erg_target_w = stepped_erg_target_w(free->erg_target_w, 0, false, limits);
        free->grade_percent = stepped_grade_percent(free->grade_percent, 0, false, limits);
    }
    decide_target();
    // A trainer on its way back gets the ride's target from the device side; one that holds
    // a target for the first time in this ride gets it from here.
    if (trainer_.can_hold()) hold(out);
    return out;
}

core::RideRecord RideSession::record_now(const storage::RiderProfile& rider) const {
    // The distance as of the last whole second: the records end there, and so does the ride.
    // A route ridden to its end stores its whole length.
    const float distance_m = track_.samples.empty() || (complete_ && route_ride())
                                 ? distance_m_
                                 : track_.samples.back().distance_m;
    core::RideRecord record = core::into_record(stats_, rider.id, rider.name, rider.avatar_id,
                                                elapsed_secs_, distance_m, elevation_m_);
    record.id = id_;
    return record;
}

std::optional<FinishedRide> RideSession::finish(core::MonotonicClock::time_point now,
                                                const storage::RiderProfile& rider) {
    if (ended_) return std::nullopt;
    ended_ = true;
    coach_.reset();  // nothing more to say once the ride is over
    if (track_pause_started_) {
        track_.pauses.push_back({*track_pause_started_, clock_.wall_at(now)});
        track_pause_started_.reset();
    }
    if (elapsed_secs_ < kMinStoredRideSecs) return std::nullopt;
    std::vector<core::RideDevice> devices;
    for (const core::RideDevice& d : devices_) {
        if (d.live_secs > 0) devices.push_back(d);
    }
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto& a, const auto& b) { return a.power_secs > b.power_secs; });
    auto track = track_;
    if (route_ride()) {
        track.on_route = true;
        track.descent_m = descent_m_;
    }
    FinishedRide finished{record_now(rider), std::move(track), std::move(devices)};
    // Only a ride that went the whole route can be raced again over all of it.
    const RouteRide* route = route_ride();
    if (route && route->course && (lap_ > 1 || complete_) && !lap_splits_.empty()) {
        finished.route_ghost = core::RouteGhost{route->course->profile.digest, lap_splits_};
    }
    return finished;
}

storage::CheckpointHeader RideSession::checkpoint_header() const {
    return {id_, track_.started_at, track_.segment_starts};
}

std::optional<storage::CheckpointBatch> RideSession::checkpoint_if_due(
    const storage::RiderProfile& rider) {
    if (elapsed_secs_ < next_checkpoint_secs_) return std::nullopt;
    next_checkpoint_secs_ = elapsed_secs_ + kCheckpointEverySecs;
    return checkpoint(rider);
}

storage::CheckpointBatch RideSession::checkpoint(const storage::RiderProfile& rider) {
    // Only what is new since the last checkpoint: the cost stays the same all ride long.
    storage::CheckpointBatch batch;
    const auto& samples = track_.samples;
    const auto& pauses = track_.pauses;
    batch.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(checkpointed_samples_),
                         samples.end());
    batch.pauses.assign(pauses.begin() + static_cast<std::ptrdiff_t>(checkpointed_pauses_),
                        pauses.end());
    checkpointed_samples_ = samples.size();
    checkpointed_pauses_ = pauses.size();
    if (segment_starts_moved_) batch.segment_starts = track_.segment_starts;
    segment_starts_moved_ = false;
    if (route_ride()) {
        batch.route =
            storage::RouteProgress{route_position_m(), lap_, route_speed_mps(), descent_m_};
    }
    batch.record = record_now(rider);
    return batch;
}

}  // namespace pelmora::app
