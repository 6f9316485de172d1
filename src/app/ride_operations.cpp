// The model's side of the ride: starting one, the ride-control bar's and the phone's
// commands, the free-ride card, and storing the ride at its end. The ride itself is a
// `RideSession`; this file hands it the moments and sends the trainer what it answers.
// Main thread only.
#include "app/pelmora_app.hpp"
#include "core/analysis/ftp_estimate.hpp"
#include "core/logging.hpp"
#include "core/uuid.hpp"
#include "health/ride_export.hpp"
#include "storage/checkpoint_writer.hpp"
#include "storage/ride_files.hpp"
#include "storage/ride_history.hpp"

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
    if (!ui_.selected_workout || *ui_.selected_workout >= workouts.size()) {
        status_message = "Select a workout first";
        return;
    }
    core::Workout workout = workouts[*ui_.selected_workout].workout;
    std::string name = workout.name;
    begin_ride(WorkoutRide{std::move(workout)}, name);
    status_message = fmt::format("Workout started: {}", name);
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
    ride_.emplace(RideStart{std::move(kind), std::move(title), core::new_uuid_v4(), now, wall,
                            core::to_local(wall), config.active_profile().ftp, sensors.trainer()});
    logging::info(kTarget, "Ride started: {}", ride_->title());
    ui_.page = Page::riding;
    last_ride_file_.reset();
    recovered_ride_notice.reset();
    if (checkpoints_) checkpoints_->begin(ride_->checkpoint_header());
    send_all(ride_->opening_commands());
}

bool PelmoraApp::companion_pause() {
    if (!session_active()) return false;
    auto control = ride_->pause(env_.monotonic_now(), ControlSource::Phone);
    send_all(std::move(control.commands));
    // A ride left paused loses nothing if the program dies meanwhile.
    if (control.changed) write_checkpoint(ride_->checkpoint(config.active_profile()));
    return control.changed;
}

bool PelmoraApp::companion_resume() {
    if (!session_active()) return false;
    auto control = ride_->resume(env_.monotonic_now(), ControlSource::Phone);
    send_all(std::move(control.commands));
    return control.changed;
}

void PelmoraApp::pause_ride() {
    // The button speaks to the trainer on every press, ride or not.
    if (!session_active()) return send_cmd(devices::command::Stop{});
    auto control = ride_->pause(env_.monotonic_now(), ControlSource::RideScreen);
    send_all(std::move(control.commands));
    if (control.changed) write_checkpoint(ride_->checkpoint(config.active_profile()));
}

void PelmoraApp::resume_ride() {
    if (!session_active()) return send_cmd(devices::command::StartOrResume{});
    send_all(ride_->resume(env_.monotonic_now(), ControlSource::RideScreen).commands);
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
    send_all(ride_->skip_interval(env_.monotonic_now()));
    if (ride_->complete()) status_message = finish_ride().value_or("Workout complete!");
}

void PelmoraApp::end_workout_ride() {
    status_message = finish_ride().value_or("Ride ended");
}

bool PelmoraApp::free_ride_control_shown() const {
    return session_active() && ride_->free_ride();
}

FreeRideLimits PelmoraApp::free_ride_limits() const {
    const TrainerAbility trainer = sensors.trainer();
    return app::free_ride_limits(trainer.power, trainer.inclination);
}

void PelmoraApp::set_free_ride_mode(FreeRideMode mode) {
    if (session_active()) send_all(ride_->set_free_ride_mode(mode));
}

void PelmoraApp::step_free_ride(int steps, bool big) {
    if (session_active()) send_all(ride_->step_free_ride(steps, big));
}

std::optional<std::string> PelmoraApp::finish_ride() {
    if (!session_active()) return std::nullopt;
    std::optional<std::string> problem;
    const bool ramp_test = ride_->workout() && ride_->workout()->until_failure;
    if (auto finished = ride_->finish(env_.monotonic_now(), config.active_profile())) {
        const std::string id = finished->record.id;
        for (core::RideDevice& d : finished->devices) {
            const std::optional<core::SavedDevice>* saved = nullptr;
            switch (d.role) {
                case core::RideDeviceRole::Trainer:
                    saved = &config.saved_trainer;
                    break;
                case core::RideDeviceRole::HeartRate:
                    saved = &config.saved_hr;
                    break;
                case core::RideDeviceRole::PowerMeter:
                    saved = &config.saved_power_meter;
                    break;
                case core::RideDeviceRole::CadenceSensor:
                    saved = &config.saved_cadence_sensor;
                    break;
            }
            if (saved && *saved) d.name = (*saved)->name;
        }
        // The whole ride into the crash-safety copy first: should storing it fail, the next
        // start recovers all of it.
        write_checkpoint(ride_->checkpoint(config.active_profile()));
        // Without Health on this machine there is nothing to send and nothing to report.
        if (health_available_ && config.health_sync_enabled) {
            if (auto error = export_ride_to_health(finished->record)) {
                logging::warn(kTarget, "Apple Health export failed: {}", *error);
                problem = fmt::format("Ride saved locally \u2014 Health sync failed: {}", *error);
            } else {
                logging::info(kTarget, "Workout saved to Apple Health");
            }
        }
        announce_ride_saved(finished->record);
        if (auto error = store_ride(std::move(*finished))) {
            // The crash-safety copy is all there is of the ride until both are on disk: it
            // stays, and the next start recovers the ride from it.
            problem = fmt::format("Could not save the ride: {}", *error);
        } else if (checkpoints_) {
            checkpoints_->discard();
        }
        if (ramp_test) offer_ramp_result(id);
    } else if (checkpoints_) {
        // Too short to keep: nothing is left to recover either.
        checkpoints_->discard();
    }
    send_cmd(devices::command::Stop{});
    ui_.page = Page::home;
    return problem;
}

std::optional<std::string> PelmoraApp::store_ride(FinishedRide ride, bool file_on_disk) {
    std::optional<std::string> problem;
    // A recovered ride's file may have been written by a start that could not store the rest.
    std::string file_name = storage::ride_file_name(ride.record);
    bool file_saved = file_on_disk;
    if (!file_on_disk) {
        if (const auto file =
                storage::save_ride_file(config_location(), ride.record, ride.track, ride.devices)) {
            last_ride_file_ = file.value();
            file_name = file->filename().string();
            file_saved = true;
            logging::info(kTarget, "Ride file saved: {}", file->string());
        } else {
            logging::warn(kTarget, "Could not save the ride file: {}", file.error());
            problem = file.error();
        }
    }
    if (file_saved) {
        for (const auto& rider : config.profiles) {
            if (rider.id == ride.record.profile_id) {
                intervals_->queue_ride(ride.record, rider, ride_files_folder() / file_name);
            }
        }
    }
    analyses_->add(ride.record, ride.track, std::move(file_name),
                   rider_figures(ride.record.profile_id));
    storage::add_newest_ride(rides, std::move(ride.record));
    if (auto error = storage::save_ride_history(config_location(), rides)) {
        logging::warn(kTarget, "Could not save the ride history: {}", *error);
        problem = std::move(error);
    }
    publish_companion_sync();
    return problem;
}

std::optional<std::string> PelmoraApp::export_ride_to_health(const core::RideRecord& ride) {
    return health::export_ride_to_health(health::HealthKit(env_.process.path.value_or("")), ride);
}

void PelmoraApp::offer_ramp_result(const std::string& ride_id) {
    const core::RideAnalysis* analysis = analyses_->find(ride_id);
    if (!analysis) return;
    for (const core::CurvePoint& p : analysis->power_curve) {
        if (p.secs != 60) continue;
        ramp_result_ =
            RampResult{p.watts, core::ramp_test_ftp(p.watts), config.active_profile().ftp};
        logging::info(kTarget, "Ramp test: best minute {:.0f} W, FTP {} W", p.watts,
                      ramp_result_->ftp);
    }
}

void PelmoraApp::save_ramp_ftp() {
    if (!ramp_result_) return;
    config.active_profile_mut().ftp = ramp_result_->ftp;
    ramp_result_.reset();
    save_profile();
}

void PelmoraApp::keep_ftp() {
    ramp_result_.reset();
}

RideAnalyses::RiderFigures PelmoraApp::rider_figures(const std::string& profile_id) const {
    const storage::RiderProfile* rider = &config.active_profile();
    for (const auto& p : config.profiles) {
        if (p.id == profile_id) rider = &p;
    }
    return {rider->ftp, rider->effective_max_hr_bpm(core::local_year_at(env_.wall_now()))};
}

void PelmoraApp::send_all(std::vector<devices::BleCommand> commands) {
    for (auto& c : commands) send_cmd(std::move(c));
}

}  // namespace pelmora::app
