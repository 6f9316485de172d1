// The model's upload operations: the intervals.icu and Strava cards, the upload queue worked
// through each frame, opening an uploaded ride, and picking a planned workout. Main thread.
#include "app/pelmora_app.hpp"

namespace pelmora::app {

void PelmoraApp::set_intervals_key_draft(std::string key) {
    intervals_.set_key_draft(std::move(key));
}

void PelmoraApp::connect_intervals() {
    intervals_.connect(riders_.active().id);
}

void PelmoraApp::disconnect_intervals() {
    intervals_.disconnect(riders_.edit().active_profile_mut());
    save_config();
}

void PelmoraApp::set_intervals_auto_upload(bool on) {
    auto& rider = riders_.edit().active_profile_mut();
    if (!rider.intervals) return;
    rider.intervals->auto_upload = on;
    save_config();
}

void PelmoraApp::run_uploads() {
    const bool intervals_changed = intervals_.step(riders_.edit().profiles);
    const bool strava_changed = strava_.step(riders_.edit().profiles);
    if (intervals_changed || strava_changed) save_config();
    // A queued ride's next attempt needs a frame even when nothing else happens.
    // (A ride due now either went out above or waits for its rider's key.)
    if (!viewport_) return;
    std::optional<std::chrono::milliseconds> due;
    for (const auto next :
         {intervals_.upload_in_flight() ? std::nullopt
                                        : intervals_.next_due_in(riders_.config().profiles),
          strava_.upload_in_flight() ? std::nullopt
                                     : strava_.next_due_in(riders_.config().profiles)}) {
        if (next && *next > std::chrono::milliseconds(0) && (!due || *next < *due)) due = next;
    }
    if (due) viewport_->request_repaint_after(*due);
}

void PelmoraApp::open_on_intervals(const std::string& ride_id) {
    const auto url = intervals_.activity_url(ride_id);
    if (!url) return;
    // Only web pages go to the browser, whatever the link was made from.
    const bool web = url->rfind("https://", 0) == 0 || url->rfind("http://", 0) == 0;
    auto error = web ? env_.open_web_page(*url) : std::optional<std::string>("not a web link");
    if (error) show_status("Could not open intervals.icu (" + *error + ")");
}

void PelmoraApp::set_strava_client_id_draft(std::string text) {
    strava_.set_client_id_draft(std::move(text));
}

void PelmoraApp::set_strava_client_secret_draft(std::string text) {
    strava_.set_client_secret_draft(std::move(text));
}

void PelmoraApp::connect_strava() {
    strava_.connect(riders_.active());
}

void PelmoraApp::cancel_strava_connect() {
    strava_.cancel();
}

void PelmoraApp::disconnect_strava() {
    strava_.disconnect(riders_.edit().active_profile_mut());
    save_config();
}

void PelmoraApp::set_strava_auto_upload(bool on) {
    auto& rider = riders_.edit().active_profile_mut();
    if (!rider.strava) return;
    rider.strava->auto_upload = on;
    save_config();
}

std::vector<std::string> PelmoraApp::upload_lines(const std::string& ride_id) const {
    std::vector<std::string> lines;
    if (auto line = intervals_.service_line(ride_id)) lines.push_back(std::move(*line));
    if (auto line = strava_.upload_line(ride_id)) lines.push_back(std::move(*line));
    return lines;
}

void PelmoraApp::open_on_strava(const std::string& ride_id) {
    const auto url = strava_.activity_url(ride_id);
    if (!url) return;
    if (auto error = env_.open_web_page(*url))
        show_status("Could not open Strava (" + *error + ")");
}

const std::vector<PlannedWorkout>& PelmoraApp::planned_workouts() {
    return intervals_.planned(riders_.active());
}

void PelmoraApp::refresh_planned() {
    intervals_.refresh_planned(riders_.active(), true);
}

void PelmoraApp::select_planned(std::size_t index) {
    const auto& planned = planned_workouts();
    if (index >= planned.size()) return;
    select_workout(library_.index_of(planned[index].workout));
}

}  // namespace pelmora::app
