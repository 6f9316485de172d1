// The free ride's ERG | GRADE control: what the ride screen's card and keys ask of the model.
// Main thread only.
#include "app/pelmora_app.hpp"

namespace pelmora::app {

bool PelmoraApp::free_ride_control_shown() const {
    return session_active && !workout_ride && !active_workout && !target_hr_zone;
}

// Read from the ranges held now, so new capabilities must be stored before this is called.
FreeRideLimits PelmoraApp::free_ride_limits() const {
    return app::free_ride_limits(trainer_power_range, trainer_inclination_range);
}

void PelmoraApp::begin_free_ride_control() {
    free_ride_mode = FreeRideMode::Erg;
    // Zero steps: the call is made for the limits alone, so the first target already lies in the
    // trainer's range.
    erg_target_w = stepped_erg_target_w(first_erg_target_w(config.active_profile().ftp), 0, false,
                                        free_ride_limits());
    grade_setting_percent = 0;
    // Without a controllable trainer the settings are ready, but no target is set and nothing is
    // sent.
    if (trainer_controllable) apply_free_ride_control();
}

void PelmoraApp::set_free_ride_mode(FreeRideMode mode) {
    if (!free_ride_control_shown() || !trainer_controllable) return;
    free_ride_mode = mode;
    apply_free_ride_control();
}

// Only the setting of the current mode moves; the other keeps its value for when the rider
// switches back.
void PelmoraApp::step_free_ride(int steps, bool big) {
    if (!free_ride_control_shown() || !trainer_controllable) return;
    const FreeRideLimits limits = free_ride_limits();
    if (free_ride_mode == FreeRideMode::Erg) {
        erg_target_w = stepped_erg_target_w(erg_target_w, steps, big, limits);
    } else {
        grade_setting_percent = stepped_grade_percent(grade_setting_percent, steps, big, limits);
    }
    apply_free_ride_control();
}

// Puts the current mode's setting in force and withdraws the other's: ERG zeroes the grade, GRADE
// clears the power target and the one remembered as last sent. While paused, the state changes but
// no command goes out.
void PelmoraApp::apply_free_ride_control() {
    if (free_ride_mode == FreeRideMode::Erg) {
        grade_percent = 0;
        target_power_w = static_cast<float>(erg_target_w);
        // Also while paused: Resume sends it then (a target now would start the trainer).
        last_sent_target_w = erg_target_w;
        if (!session_paused) send_cmd(devices::command::SetTargetPower{erg_target_w});
    } else {
        target_power_w.reset();
        last_sent_target_w.reset();
        grade_percent = grade_setting_percent;
        if (!session_paused) send_free_ride_grade();
    }
}

// Sends the rider's setting in hundredths of a percent, so 2.5 % goes out as 250.
void PelmoraApp::send_free_ride_grade() {
    send_cmd(devices::command::SetGrade{grade_hundredths(grade_setting_percent)});
}

// Sends nothing itself. If the setting is 300 W and the new range ends at 250 W, the setting
// becomes 250 W, and so does the target shown in an ERG free ride.
void PelmoraApp::note_trainer_capabilities(const devices::TrainerCapabilities& c) {
    trainer_controllable = c.controllable;
    trainer_power_range = c.power;
    trainer_inclination_range = c.inclination;
    // The card shows what the trainer holds; the device side clamps what it writes the same way.
    const FreeRideLimits limits = free_ride_limits();
    erg_target_w = stepped_erg_target_w(erg_target_w, 0, false, limits);
    grade_setting_percent = stepped_grade_percent(grade_setting_percent, 0, false, limits);
    // Outside a free ride the target and grade in force are left alone; only the stored settings
    // were brought into range.
    if (!free_ride_control_shown()) return;
    if (free_ride_mode == FreeRideMode::Erg) {
        target_power_w = static_cast<float>(erg_target_w);
    } else {
        grade_percent = grade_setting_percent;
    }
}

// The wish is recorded even when there is no viewport yet to carry it out.
void PelmoraApp::set_fullscreen(bool on) {
    fullscreen = on;
    if (viewport_) viewport_->set_fullscreen(on);
}

}  // namespace pelmora::app
