// Starting, pausing, skipping through and ending a ride session. Main thread only, like the
// rest of PelmoraApp: the pages and the companion commands call these during a frame.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "health/ride_export.hpp"
#include "storage/checkpoint_writer.hpp"
#include "storage/ride_files.hpp"
#include "storage/ride_history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::ride_session";

// `now` moved back by `secs`, or `now` itself when the clock cannot represent that instant.
core::MonotonicClock::time_point earlier_by(core::MonotonicClock::time_point now,
                                            std::uint64_t secs) {
    using Rep = core::MonotonicClock::duration::rep;
    constexpr auto max_secs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(core::MonotonicClock::duration::max())
            .count());
    if (secs > max_secs) return now;
    const auto back = std::chrono::duration_cast<core::MonotonicClock::duration>(
        std::chrono::seconds(static_cast<Rep>(secs)));
    if (now.time_since_epoch() < core::MonotonicClock::duration::min() + back) return now;
    return now - back;
}

}  // namespace

void PelmoraApp::start_free_ride() {
    active_workout.reset();
    selected_workout.reset();
    workout_ride = false;
    target_hr_zone.reset();
    begin_ride_session(false);
}

void PelmoraApp::start_workout_ride() {
    // An index left pointing past a refreshed, shorter library counts as no selection.
    if (!selected_workout || *selected_workout >= workouts.size()) {
        status_message = "Select a workout first";
        return;
    }
    active_workout = workouts[*selected_workout].workout;
    target_hr_zone.reset();  // a workout rides to power, never to a heart-rate zone
    begin_ride_session(true);
}

void PelmoraApp::start_zone_ride(std::uint8_t zone) {
    active_workout.reset();
    selected_workout.reset();
    workout_ride = false;
    target_hr_zone = static_cast<std::uint8_t>(std::clamp<int>(zone, 1, 5));
    begin_ride_session(false);
    if (session_stats) session_stats->title = fmt::format("Zone {} Ride", zone);
}

void PelmoraApp::begin_ride_session(bool is_workout) {
    workout_ride = is_workout;
    last_sent_target_w.reset();
    page = Page::riding;

    std::string title = "Free Ride";
    if (is_workout) title = active_workout ? active_workout->name : "Workout";
    session_stats = core::RideSessionStats::start(
        std::move(title), is_workout ? core::RideKind::Workout : core::RideKind::FreeRide,
        core::to_local(env_.wall_now()));

    ride_track_ = core::RideTrack{};
    ride_track_.started_at = env_.wall_now();
    if (is_workout && active_workout) {
        for (const auto& segment : active_workout->segments) {
            ride_track_.segment_starts.push_back(segment.start_secs);
        }
    }
    track_pause_started_.reset();
    last_ride_file_.reset();
    recovered_ride_notice.reset();
    begin_checkpoints();

    session_active = true;
    session_paused = false;
    ride_started_at = env_.monotonic_now();
    paused_total = core::MonotonicClock::duration::zero();
    pause_started_at.reset();
    // The last ride's riding time must not count for this one before its first tick (a stop
    // in the very next frame would otherwise store a ride of the old length).
    elapsed_secs = 0;

    power_history.clear();
    hr_history.clear();
    speed_history.clear();
    elevation_history.clear();
    last_elevation_distance_m = 0;
    distance_m = 0;
    elevation_m = 0;
    // The trainer's running total counts from its first report in this ride.
    trainer_total_m_.reset();
    trainer_origin_m_.reset();
    distance_base_m_ = 0;
    next_sample_at_ = std::chrono::milliseconds(250);
    target_power_w.reset();

    coach.reset();

    grade_percent = 0;
    send_cmd(devices::command::RequestControl{});
    send_cmd(devices::command::StartOrResume{});
    if (free_ride_control_shown()) begin_free_ride_control();

    if (is_workout && active_workout) {
        status_message = fmt::format("Workout started: {}", active_workout->name);
    }
}

bool PelmoraApp::companion_pause() {
    if (!session_active || session_paused) return false;
    session_paused = true;
    pause_started_at = env_.monotonic_now();
    track_pause_started_ = env_.wall_now();
    // A ride left paused loses nothing if the program dies meanwhile.
    write_checkpoint();
    return true;
}

bool PelmoraApp::companion_resume() {
    if (!session_active || !session_paused) return false;
    if (pause_started_at) paused_total += env_.monotonic_now() - *pause_started_at;
    pause_started_at.reset();
    session_paused = false;
    close_track_pause();
    return true;
}

void PelmoraApp::pause_ride() {
    companion_pause();
    send_cmd(devices::command::Stop{});
}

void PelmoraApp::resume_ride() {
    companion_resume();
    send_cmd(devices::command::StartOrResume{});
    // Stop cleared the trainer's target (or grade): it goes out again now, not when it next
    // changes.
    if (last_sent_target_w) {
        send_cmd(devices::command::SetTargetPower{*last_sent_target_w});
    } else if (free_ride_control_shown() && free_ride_mode == FreeRideMode::Grade &&
               trainer_controllable) {
        send_free_ride_grade();
    }
}

void PelmoraApp::toggle_pause() {
    if (session_paused) {
        resume_ride();
    } else {
        pause_ride();
    }
}

void PelmoraApp::skip_interval() {
    // Only a running session can skip: after the end, `active_workout` is kept for display
    // and a late skip must not end the ride a second time.
    if (!session_active || !active_workout) return;
    const core::Workout& workout = *active_workout;
    const auto elapsed = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(elapsed_secs, std::numeric_limits<std::uint32_t>::max()));
    const auto index = core::segment_index_at(workout, elapsed);
    if (!index) return;
    const core::WorkoutSegment& segment = workout.segments[*index];
    const std::uint64_t end = std::uint64_t{segment.start_secs} + segment.duration_secs;

    if (end >= workout.total_secs) {
        status_message = finish_ride().value_or("Workout complete!");
        return;
    }
    if (ride_started_at) {
        // Riding time becomes exactly the end of the skipped segment.
        const auto now = env_.monotonic_now();
        ride_started_at = earlier_by(now, end);
        paused_total = core::MonotonicClock::duration::zero();
        pause_started_at.reset();
        session_paused = false;
        close_track_pause();
        // The skipped time was not ridden: sampling goes on from the new riding time.
        next_sample_at_ = now - *ride_started_at + std::chrono::milliseconds(250);
    }
    // The next segment's target goes out even when it equals the last one sent.
    last_sent_target_w.reset();
}

void PelmoraApp::end_workout_ride() {
    status_message = finish_ride().value_or("Ride ended");
}

std::optional<std::string> PelmoraApp::finish_ride() {
    std::optional<std::string> health_failure;
    if (elapsed_secs >= kMinStoredRideSecs && session_stats) {
        core::RideSessionStats stats = std::move(*session_stats);
        session_stats.reset();
        core::RideRecord record = ride_record_now(std::move(stats));
        // Without Health on this machine there is nothing to send and nothing to report.
        if (health_available_ && config.health_sync_enabled) {
            if (auto error = export_ride_to_health(record)) {
                logging::warn(kTarget, "Apple Health export failed: {}", *error);
                health_failure =
                    fmt::format("Ride saved locally \u2014 Health sync failed: {}", *error);
            } else {
                logging::info(kTarget, "Workout saved to Apple Health");
            }
        }
        announce_ride_saved(record);
        close_track_pause();
        save_ride_file(record);
        storage::add_newest_ride(rides, std::move(record));
        storage::save_ride_history(config_location(), rides);
        publish_companion_sync();
    }
    // Stored or too short to keep: either way nothing is left to recover.
    if (checkpoints_) checkpoints_->discard();

    session_active = false;
    session_paused = false;
    ride_started_at.reset();
    pause_started_at.reset();
    paused_total = core::MonotonicClock::duration::zero();
    workout_ride = false;
    last_sent_target_w.reset();
    target_power_w.reset();
    grade_percent = 0;
    target_hr_zone.reset();
    session_stats.reset();
    coach.reset();

    send_cmd(devices::command::Stop{});
    page = Page::welcome;
    return health_failure;
}

std::optional<std::string> PelmoraApp::export_ride_to_health(const core::RideRecord& ride) {
    return health::export_ride_to_health(health::HealthKit(env_.process.path.value_or("")), ride);
}

void PelmoraApp::close_track_pause() {
    if (!track_pause_started_) return;
    ride_track_.pauses.push_back({*track_pause_started_, env_.wall_now()});
    track_pause_started_.reset();
}

void PelmoraApp::save_ride_file(const core::RideRecord& record) {
    const auto saved = storage::save_ride_file(config_location(), record, ride_track_);
    if (!saved) {
        logging::warn(kTarget, "Could not save the ride file: {}", saved.error());
        return;
    }
    last_ride_file_ = saved.value();
    logging::info(kTarget, "Ride file saved: {}", saved->string());
}

}  // namespace pelmora::app
