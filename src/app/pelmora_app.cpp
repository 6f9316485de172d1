#include "app/pelmora_app.hpp"

#include "storage/ride_checkpoint.hpp"
#include "storage/ride_files.hpp"

namespace pelmora::app {

PelmoraApp::PelmoraApp(AppEnvironment env, devices::CommandSender cmd_tx,
                       devices::EventReceiver ble_events, std::function<void()> wake)
    : env_(std::move(env)),
      wake_(std::move(wake)),
      // 2. Configuration.
      riders_(env_.config_location, env_.wall_now),
      devices_(std::move(cmd_tx), std::move(ble_events), wake_),
      // What costs a system call is asked once.
      health_available_(env_.health_available && env_.health_available()),
      // The first update check starts with it, on a thread of its own.
      updates_(env_.check_for_update, env_.open_download_url, wake_),
      // The upload queue and the services' links, before a recovered ride may join it.
      upload_queue_(storage::UploadQueue::load(storage::config_dir(env_.config_location),
                                               env_.config_location.hooks)),
      intervals_(IntervalsLink::Services{
          env_.intervals_source, env_.open_secret_store ? env_.open_secret_store() : nullptr,
          storage::config_dir(env_.config_location), storage::rides_folder(env_.config_location),
          env_.config_location.hooks, env_.wall_now, wake_, &upload_queue_}),
      strava_(StravaLink::Services{
          env_.strava_source, env_.strava_app,
          env_.open_strava_secret_store ? env_.open_strava_secret_store() : nullptr, &upload_queue_,
          storage::config_dir(env_.config_location), storage::rides_folder(env_.config_location),
          env_.config_location.hooks, env_.wall_now, wake_, env_.open_web_page,
          strava::real_pacing()}),
      // 3. Workout library.
      library_([this] { return env_.workout_directories(storage::config_dir(config_location())); }),
      // The route list, read off the main thread.
      routes_(
          [this] {
              if (!env_.route_directories) return std::vector<std::filesystem::path>{};
              return env_.route_directories(storage::config_dir(config_location()));
          },
          wake_),
      // 4. Ride history (rides nobody owns yet go to the active rider) and its figures,
      // rebuilt from the ride files when they were lost.
      log_(
          env_.config_location, riders_.active(),
          [this](const core::RideRecord& ride) {
              const storage::RiderProfile& rider = riders_.rider_or_active(ride.profile_id);
              return RideAnalyses::RiderFigures{rider.ftp, riders_.max_hr_bpm(rider),
                                                rider.critical_power()};
          },
          wake_),
      ride_(storage::ride_checkpoint_path(env_.config_location)),
      companion_(env_, wake_) {
    // A first start asks who rides instead of setting a 200 W FTP without a word.
    if (riders_.first_start()) {
        ui_.welcome = riders_.active();
        ui_.welcome->name.clear();  // the default name shows as a hint until one is typed
    }
    // A ride the program never got to end (a crash, a kill, a power cut) joins the history.
    recover_unfinished_ride();
    routes_.reload();
    // 5. The companion link, when enabled; a change of the setting waits for the next start.
    start_companion();
    // 6. The first update check is running already; so is the fetch of the rider's planned
    // workouts.
    intervals_.refresh_planned(riders_.active(), false);
    // 8. Tell the companion where we are.
    publish_companion_sync();
    publish_companion_state();
}

void PelmoraApp::on_exit() {
    // Closing the window (or a stop signal) mid-ride keeps the ride, as ending it would.
    if (session_active()) end_workout_ride();
    save_config();
}

void PelmoraApp::go_to(Page page) {
    ui_.page = page;
    if (page == Page::ride_setup) intervals_.refresh_planned(riders_.active(), false);
    // What the profile page shows is what is kept: a stored value out of range (an older
    // file, another editor) is brought into range before it is shown.
    if (page == Page::profile) riders_.keep_active_in_ranges();
    if (page == Page::history) ui_.recovered_ride_notice.reset();
    // The rider has moved on from the ride just ended.
    ui_.ride_summary.reset();
}

bool PelmoraApp::overlay_open(Overlay overlay) const {
    switch (overlay) {
        case Overlay::update_offer:
            return updates_.offer() && !updates_.blocking() && !ui_.update_dismissed;
        case Overlay::update_required:
            return updates_.offer() && updates_.blocking();
        case Overlay::about:
            return ui_.about_open;
        case Overlay::end_ride_question:
            return ui_.end_ride_asked && session_active();
        case Overlay::ride_summary:
            return ui_.ride_summary.has_value();
        case Overlay::ramp_result:
            return ride_.ramp_result().has_value();
        case Overlay::pairing_prompt:
            break;
    }
    return companion_pairing_prompt().has_value();
}

void PelmoraApp::open_about() {
    ui_.about_open = true;
}

void PelmoraApp::close_about() {
    ui_.about_open = false;
}

void PelmoraApp::dismiss_update() {
    ui_.update_dismissed = true;
}

void PelmoraApp::request_update_check() {
    updates_.request_check();
}

void PelmoraApp::open_update_download() {
    updates_.open_download();
}

void PelmoraApp::set_fullscreen(bool on) {
    ui_.fullscreen = on;
    if (viewport_) viewport_->set_fullscreen(on);
}

void PelmoraApp::request_repaint_soon() {
    if (viewport_) viewport_->request_repaint_after(std::chrono::milliseconds(33));
}

void PelmoraApp::show_status(std::string text) {
    ui_.status_message = std::move(text);
}

void PelmoraApp::save_config() {
    riders_.save();
}

}  // namespace pelmora::app
