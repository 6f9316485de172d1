// The model's rider operations: switching, adding and removing riders, the profile page's
// edits, the settings switches and the Health profile. Each change is saved and the phone's
// snapshot published. Main thread.
#include "app/pelmora_app.hpp"

#include "health/platform.hpp"

namespace pelmora::app {

void PelmoraApp::switch_rider(std::string_view profile_id) {
    riders_.switch_to(profile_id);
    publish_companion_sync();
}

void PelmoraApp::add_rider() {
    riders_.add();
    publish_companion_sync();
    show_status("New rider added");
}

// Changes the rider in memory only: edit_active clamps the values and replaces the active rider.
// Neither this call nor edit_active writes the configuration or publishes a snapshot; save_profile
// does both when the edits are to be kept.
void PelmoraApp::edit_profile(storage::RiderProfile edited) {
    riders_.edit_active(std::move(edited));
}

// Typed values wait in ui_.welcome, unclamped, and reach no rider before finish_welcome. Input
// that arrives after the welcome has closed is dropped, so it cannot open it again.
void PelmoraApp::edit_welcome(storage::RiderProfile typed) {
    if (ui_.welcome) ui_.welcome = std::move(typed);
}

void PelmoraApp::finish_welcome() {
    if (!ui_.welcome) return;
    // Starts from the active rider because edit_active replaces the whole profile: whatever the
    // welcome does not take over, such as height or birth year, keeps its value. An empty name
    // keeps the present one too.
    storage::RiderProfile answered = riders_.active();
    answered.name = ui_.welcome->name.empty() ? answered.name : ui_.welcome->name;
    answered.ftp = ui_.welcome->ftp;
    answered.weight_kg = ui_.welcome->weight_kg;
    riders_.edit_active(std::move(answered));
    riders_.keep_active_in_ranges();
    ui_.welcome.reset();
    profile_changed();
    show_status("Welcome, " + riders_.active().name);
}

void PelmoraApp::skip_welcome() {
    ui_.welcome.reset();
}

void PelmoraApp::profile_changed() {
    save_config();
    publish_companion_sync();
}

void PelmoraApp::save_profile() {
    profile_changed();
    show_status("Saved " + riders_.active().name);
}

void PelmoraApp::remove_active_rider() {
    if (!riders_.remove_active()) return;
    publish_companion_sync();
    show_status("Rider removed");
}

void PelmoraApp::set_companion_enabled(bool enabled) {
    riders_.set_companion_enabled(enabled);
    show_status(enabled ? "Companion server enabled \u2014 restart Torvel to apply"
                        : "Companion server disabled \u2014 restart Torvel to apply");
}

void PelmoraApp::set_health_sync_enabled(bool enabled) {
    riders_.set_health_sync_enabled(enabled);
}

// Sync is switched on only once the authorization request comes back without an error; on failure
// the setting stays as it was and the error is shown.
void PelmoraApp::connect_health() {
    if (auto error = health::HealthKit(env_.process.path.value_or("")).request_authorization()) {
        show_status(*error);
        return;
    }
    riders_.set_health_sync_enabled(true);
    show_status("Apple Health connected");
}

void PelmoraApp::import_profile_from_health() {
    const health::HealthKit health(env_.process.path.value_or(""));
    if (auto error = health.request_authorization()) return show_status(*error);
    const auto profile = health.read_profile();
    if (!profile) return show_status(profile.error());
    switch (apply_health_profile(*profile)) {
        case HealthUpdateOutcome::Applied:
            return show_status("Profile updated from Apple Health");
        case HealthUpdateOutcome::Empty:
            return show_status("No profile data found in Apple Health");
        case HealthUpdateOutcome::Impossible:
            break;
    }
    show_status(std::string(kImpossibleProfileImport));
}

// An Empty outcome is only returned, leaving it to the caller to say so, as
// import_profile_from_health does. take_health_values changes the rider in memory, so Applied
// needs profile_changed to save and publish it.
HealthUpdateOutcome PelmoraApp::apply_health_profile(const HealthProfile& update) {
    const HealthUpdateOutcome outcome = riders_.take_health_values(update);
    if (outcome == HealthUpdateOutcome::Impossible)
        show_status(std::string(kImpossibleProfileImport));
    if (outcome == HealthUpdateOutcome::Applied) profile_changed();
    return outcome;
}

HealthUpdateOutcome PelmoraApp::apply_companion_profile(const HealthProfile& update) {
    const HealthUpdateOutcome outcome = riders_.take_health_values(update);
    if (outcome == HealthUpdateOutcome::Impossible)
        show_status(std::string(kImpossibleProfileImport));
    if (outcome == HealthUpdateOutcome::Applied) {
        // Unlike apply_health_profile, this path does not call save_config itself: it reports the
        // edit to companion_.saves() and publishes the snapshot directly.
        companion_.saves().edited();
        publish_companion_sync();
    }
    return outcome;
}

}  // namespace pelmora::app
