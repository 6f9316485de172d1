// The model's side of the ride: starting one, the ride-control bar's and the phone's
// commands, the free-ride card, and handing the ride to the ride log at its end. The ride
// itself is a `RideSession`; this file hands it the moments and sends the trainer what it
// answers. Main thread.
#include "app/pelmora_app.hpp"
#include "core/logging.hpp"
#include "core/ramp_test.hpp"
#include "core/uuid.hpp"
#include "health/ride_export.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace pelmora::app {
namespace {

constexpr std::string_view kTarget = "pelmora::app::ride";

}  // namespace

void PelmoraApp::start_free_ride() {
    ui_.selected_workout.reset();
    begin_ride(FreeRide{}, "Free Ride");
}

void PelmoraApp::start_workout_ride() {
    // An index left pointing past a refreshed, shorter library counts as no selection.
    if (!ui_.selected_workout || *ui_.selected_workout >= workouts().size()) {
        show_status("Select a workout first");
        return;
    }
    core::Workout workout = workouts()[*ui_.selected_workout].workout;
    std::string name = workout.name;
    begin_ride(WorkoutRide{std::move(workout)}, name);
    show_status(fmt::format("Workout started: {}", name));
}

void PelmoraApp::start_zone_ride(std::uint8_t zone) {
    ui_.selected_workout.reset();
    begin_ride(ZoneRide{static_cast<std::uint8_t>(std::clamp<int>(zone, 1, 5))},
               fmt::format("Zone {} Ride", zone));
}

void PelmoraApp::begin_ride(SessionKind kind, std::string title) {
    // A ride still running is not dropped unstored by a new start.
    if (session_active()) end_workout_ride();
    const auto now = env_.monotonic_now();
    const auto wall = env_.wall_now();
    RideSession& ride = ride_.begin(RideStart{
        std::move(kind), std::move(title), core::new_uuid_v4(), now, wall, core::to_local(wall),
        riders_.active().ftp, sensors().trainer(), riders_.active().critical_power()});
    logging::info(kTarget, "Ride started: {}", ride.title());
    route_km_logged_ = 0;
    ready_sound();
    ui_.recovered_ride_notice.reset();
    go_to(Page::riding);
    devices_.send_all(ride.opening_commands());
}

bool PelmoraApp::companion_pause() {
    if (!session_active()) return false;
    auto control = ride_.session()->pause(env_.monotonic_now(), ControlSource::Phone);
    devices_.send_all(std::move(control.commands));
    // A ride left paused loses nothing if the program dies meanwhile.
    if (control.changed) ride_.checkpoint(ride_.session()->checkpoint(riders_.active()));
    return control.changed;
}

bool PelmoraApp::companion_resume() {
    if (!session_active()) return false;
    auto control = ride_.session()->resume(env_.monotonic_now(), ControlSource::Phone);
    devices_.send_all(std::move(control.commands));
    return control.changed;
}

void PelmoraApp::pause_ride() {
    // The button speaks to the trainer on every press, ride or not.
    if (!session_active()) return devices_.send(devices::command::Stop{});
    auto control = ride_.session()->pause(env_.monotonic_now(), ControlSource::RideScreen);
    devices_.send_all(std::move(control.commands));
    if (control.changed) {
        ride_.checkpoint(ride_.session()->checkpoint(riders_.active()));
        logging::info(kTarget, "Ride paused");
    }
}

void PelmoraApp::resume_ride() {
    if (!session_active()) return devices_.send(devices::command::StartOrResume{});
    auto control = ride_.session()->resume(env_.monotonic_now(), ControlSource::RideScreen);
    devices_.send_all(std::move(control.commands));
    if (control.changed) logging::info(kTarget, "Ride resumed");
}

void PelmoraApp::toggle_pause() {
    if (session_paused()) {
        resume_ride();
    } else {
        pause_ride();
    }
}

void PelmoraApp::skip_interval() {
    if (!session_active()) return;
    devices_.send_all(ride_.session()->skip_interval(env_.monotonic_now()));
    logging::info(kTarget, "Interval skipped at {} s of the workout",
                  ride_.session()->workout_position_secs());
    if (ride_.session()->complete()) show_status(finish_ride().value_or("Workout complete!"));
}

void PelmoraApp::change_intensity(int steps) {
    RideSession* ride = ride_.session();
    if (!session_active() || !ride->intensity_adjustable()) return;
    devices_.send_all(ride->set_intensity(ride->intensity_pct() + steps));
    logging::info(kTarget, "Intensity {} %", ride->intensity_pct());
}

void PelmoraApp::end_workout_ride() {
    show_status(finish_ride().value_or("Ride ended"));
}

void PelmoraApp::ask_end_ride() {
    if (!session_active()) return;
    ui_.end_ride_asked = true;
    logging::info(kTarget, "Asked whether to end the ride");
}

void PelmoraApp::keep_riding() {
    ui_.end_ride_asked = false;
}

void PelmoraApp::open_summary_ride() {
    if (!ui_.ride_summary) return;
    const std::string id = ui_.ride_summary->ride_id;
    ui_.ride_summary.reset();
    open_ride(id);
}

void PelmoraApp::close_ride_summary() {
    ui_.ride_summary.reset();
}

RideSummary PelmoraApp::summary_of(const core::RideRecord& r) const {
    RideSummary s;
    s.kept = true;
    s.ride_id = r.id;
    s.title = r.title;
    s.duration_secs = r.duration_secs;
    s.distance_km = r.distance_km;
    s.avg_power_w = r.avg_power_w;
    s.energy_kj = r.energy_kj;
    s.avg_hr_bpm = r.avg_hr_bpm;
    if (const core::RideAnalysis* a = log_.analyses().find(r.id)) {
        s.normalized_power_w = a->metrics.normalized_power_w;
        s.training_stress = a->metrics.training_stress;
    }
    return s;
}

bool PelmoraApp::free_ride_control_shown() const {
    return session_active() && ride()->free_ride();
}

FreeRideLimits PelmoraApp::free_ride_limits() const {
    const TrainerAbility trainer = sensors().trainer();
    return app::free_ride_limits(trainer.power, trainer.inclination);
}

void PelmoraApp::set_free_ride_mode(FreeRideMode mode) {
    if (session_active()) devices_.send_all(ride_.session()->set_free_ride_mode(mode));
}

void PelmoraApp::step_free_ride(int steps, bool big) {
    if (session_active()) devices_.send_all(ride_.session()->step_free_ride(steps, big));
}

std::optional<std::string> PelmoraApp::finish_ride() {
    if (!session_active()) return std::nullopt;
    RideSession& ride = *ride_.session();
    const bool ramp_test = ride.workout() && ride.workout()->until_failure;
    if (sound_) sound_->keep_ready(false);
    std::optional<std::string> problem;
    ui_.end_ride_asked = false;
    std::optional<RideSummary> summary;
    if (auto finished = ride.finish(env_.monotonic_now(), riders_.active())) {
        const std::string id = finished->record.id;
        const core::RideRecord record = finished->record;
        // Each device by the name the rider knows it by.
        for (core::RideDevice& d : finished->devices) {
            if (const auto& saved = riders_.config().saved_devices[d.role]) d.name = saved->name;
        }
        // The whole ride into the crash-safety copy first, with the name its file is about to
        // get: should storing it fail, the next start recovers all of it, and knows the file.
        finished->record.ride_file = log_.free_file_name(finished->record);
        storage::CheckpointBatch last = ride.checkpoint(riders_.active());
        last.record.ride_file = finished->record.ride_file;
        ride_.checkpoint(std::move(last));
        const RideLog::Stored stored = store_ride(std::move(*finished));
        if (stored.problem) {
            // The crash-safety copy is all there is of the ride until it is stored whole: it
            // stays, and the next start recovers the ride from it.
            problem = fmt::format("Could not save the ride: {}", *stored.problem);
        } else {
            ride_.discard_checkpoint();
            problem = stored.notice;
            // A ramp test's result window is its summary.
            if (!ramp_test) summary = summary_of(record);
        }
        if (ramp_test) offer_ramp_result(id);
    } else {
        // Too short to keep: nothing is left to recover either. The rider is told so.
        ride_.discard_checkpoint();
        summary = RideSummary{};
    }
    devices_.send(devices::command::Stop{});
    go_to(Page::home);
    ui_.ride_summary = std::move(summary);
    return problem;
}

RideLog::Stored PelmoraApp::store_ride(FinishedRide ride) {
    RideLog::Announcements announce;
    announce.ride_added = [this](const core::RideRecord& r) { announce_ride_added(r); };
    // Without Health on this machine there is nothing to send and nothing to report.
    if (health_available_ && riders_.config().health_sync_enabled) {
        announce.health = [this](const core::RideRecord& r) -> std::optional<std::string> {
            const auto error =
                health::export_ride_to_health(health::HealthKit(env_.process.path.value_or("")), r);
            if (!error) {
                logging::info(kTarget, "Workout saved to Apple Health");
                return std::nullopt;
            }
            logging::warn(kTarget, "Apple Health export failed: {}", *error);
            return fmt::format("Ride saved locally \u2014 Health sync failed: {}", *error);
        };
    }
    announce.upload = [this](const core::RideRecord& r, const std::filesystem::path& file) {
        for (const auto& rider : riders_.config().profiles) {
            if (rider.id != r.profile_id) continue;
            intervals_.queue_ride(r, rider, file);
            strava_.queue_ride(r, rider, file);
        }
    };
    return log_.store(std::move(ride), announce);
}

void PelmoraApp::offer_ramp_result(const std::string& ride_id) {
    const core::RideAnalysis* analysis = log_.analyses().find(ride_id);
    if (!analysis) return;
    for (const core::CurvePoint& p : analysis->power_curve) {
        if (p.secs != 60) continue;
        const RampResult result{p.watts, core::ramp_test_ftp(p.watts), riders_.active().ftp};
        ride_.offer(result);
        logging::info(kTarget, "Ramp test: best minute {:.0f} W, FTP {} W", p.watts, result.ftp);
    }
}

void PelmoraApp::save_ramp_ftp() {
    if (!ride_.ramp_result()) return;
    const std::uint16_t ftp = ride_.ramp_result()->ftp;
    ride_.answered();
    riders_.set_ftp(ftp);
    save_profile();
}

void PelmoraApp::keep_ftp() {
    ride_.answered();
}

}  // namespace pelmora::app
