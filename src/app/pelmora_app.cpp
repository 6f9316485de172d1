#include "app/pelmora_app.hpp"

#include "core/local_date_time.hpp"
#include "core/logging.hpp"
#include "core/ramp_test.hpp"
#include "health/platform.hpp"
#include "storage/ride_files.hpp"
#include "storage/ride_history.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

namespace pelmora::app {
namespace {
constexpr std::string_view kLogTarget = "pelmora::app";
}  // namespace

PelmoraApp::PelmoraApp(AppEnvironment env, devices::CommandSender cmd_tx_,
                       devices::EventReceiver ble_events_, std::function<void()> wake)
    : cmd_tx(std::move(cmd_tx_)),
      ble_events(std::move(ble_events_)),
      // The first update check starts with it, on a thread of its own.
      updates(env.check_for_update, env.open_download_url, wake),
      env_(std::move(env)),
      wake_(std::move(wake)) {
    if (wake_) ble_events.set_waker(wake_);

    // 1. Theme and fonts: set up by the interface before the model is built.
    // 2. Configuration.
    config = storage::AppConfig::load(env_.config_location);
    // The intervals.icu link and its upload queue, before a recovered ride may join it.
    intervals_.emplace(IntervalsLink::Services{
        env_.intervals_source, env_.open_secret_store ? env_.open_secret_store() : nullptr,
        storage::config_dir(env_.config_location), storage::rides_folder(env_.config_location),
        env_.config_location.hooks, env_.wall_now, wake_});
    // 3. Workout library.
    reload_workouts();
    // 4. Ride history; rides nobody owns yet go to the active rider.
    rides = storage::load_ride_history(env_.config_location, config.active_profile());
    // Their figures, rebuilt from the ride files when they were lost.
    analyses_.emplace(
        env_.config_location, rides,
        [this](const core::RideRecord& ride) { return rider_figures(ride.profile_id); }, wake_);
    // A ride the program never got to end (a crash, a kill, a power cut) joins them.
    recover_unfinished_ride();
    // 5. The companion link, when enabled; a change of the setting waits for the next start.
    start_companion();
    // 6. The first update check is running already (`updates`); so is the fetch of the
    // rider's planned workouts.
    intervals_->refresh_planned(config.active_profile(), false);
    // 7. Everything else keeps its initial value; what costs a system call is asked once.
    last_frame_at_ = env_.monotonic_now();
    health_available_ = env_.health_available && env_.health_available();
    // 8. Tell the companion where we are.
    publish_companion_sync();
    publish_companion_state();
}

void PelmoraApp::on_exit() {
    // Closing the window (or a stop signal) mid-ride keeps the ride, as ending it would.
    if (session_active()) end_workout_ride();
    save_config();
}

void PelmoraApp::send_cmd(devices::BleCommand command) {
    (void)cmd_tx.send(std::move(command));
}

void PelmoraApp::go_to(Page page) {
    ui_.page = page;
    if (page == Page::ride_setup) intervals_->refresh_planned(config.active_profile(), false);
}

void PelmoraApp::open_ride(const std::string& ride_id) {
    const auto ride = std::find_if(rides.begin(), rides.end(),
                                   [&](const core::RideRecord& r) { return r.id == ride_id; });
    if (ride == rides.end()) return;
    ride_detail_ = open_ride_detail(env_.config_location, *ride, rides, analyses_->all());
    ui_.page = Page::ride_detail;
}

const Progress& PelmoraApp::progress() {
    const storage::RiderProfile& rider = config.active_profile();
    const core::LocalDateTime now = core::to_local(env_.wall_now());
    const auto today =
        std::chrono::floor<std::chrono::days>(now.instant + std::chrono::seconds(now.offset_secs));
    const std::string key =
        fmt::format("{}/{}/{}/{}/{}/{}", rides.size(), rides.empty() ? "" : rides.front().id,
                    analyses_->all().size(), rider.id, rider.ftp, today.time_since_epoch().count());
    if (!progress_ || key != progress_key_) {
        progress_ = progress_of(rides, analyses_->all(), rider.id, rider.ftp, today);
        progress_key_ = key;
    }
    return *progress_;
}

void PelmoraApp::use_suggested_ftp() {
    const auto& suggestion = progress().ftp;
    if (!suggestion) return;
    config.active_profile_mut().ftp = suggestion->ftp;
    save_profile();
}

void PelmoraApp::close_ride() {
    ride_detail_.reset();
    ui_.page = Page::history;
}

void PelmoraApp::open_about() {
    ui_.about_open = true;
}

void PelmoraApp::close_about() {
    ui_.about_open = false;
}

void PelmoraApp::select_workout(std::optional<std::size_t> index) {
    if (index && *index < workouts.size()) {
        logging::info(kLogTarget, "Workout selected: {}", workouts[*index].workout.name);
    }
    ui_.selected_workout = index;
}

void PelmoraApp::dismiss_update() {
    ui_.update_dismissed = true;
}

void PelmoraApp::set_fullscreen(bool on) {
    ui_.fullscreen = on;
    if (viewport_) viewport_->set_fullscreen(on);
}

void PelmoraApp::save_config() {
    config.save(env_.config_location);
    ++config_saves_;
}

void PelmoraApp::reload_workouts() {
    workouts = storage::load_workouts_from(
        env_.workout_directories(storage::config_dir(env_.config_location)));
    // The built-in ramp test joins the files in the picker's order (category, then name).
    core::Workout ramp = core::ramp_test_workout();
    const auto place = std::find_if(workouts.begin(), workouts.end(), [&](const auto& e) {
        return std::tie(e.workout.category, e.workout.name) > std::tie(ramp.category, ramp.name);
    });
    if (std::none_of(workouts.begin(), workouts.end(),
                     [&](const auto& e) { return e.workout.name == ramp.name; })) {
        workouts.insert(place, storage::WorkoutEntry{std::move(ramp)});
    }
    logging::info(kLogTarget, "Workout library: {} workouts", workouts.size());
}

void PelmoraApp::auto_reconnect_saved_devices() {
    devices::ReconnectPlan plan{config.saved_trainer, config.saved_hr, config.saved_power_meter,
                                config.saved_cadence_sensor};
    if (plan.empty()) return;
    send_cmd(devices::command::ReconnectSaved{std::move(plan)});
}

void PelmoraApp::remember_trainer(const std::string& id, const std::string& name) {
    config.saved_trainer = core::SavedDevice{id, name};
    save_config();
}

void PelmoraApp::remember_heart_rate(const std::string& id, const std::string& name) {
    config.saved_hr = core::SavedDevice{id, name};
    save_config();
}

void PelmoraApp::remember_power_meter(const std::string& id, const std::string& name) {
    config.saved_power_meter = core::SavedDevice{id, name};
    save_config();
}

void PelmoraApp::remember_cadence_sensor(const std::string& id, const std::string& name) {
    config.saved_cadence_sensor = core::SavedDevice{id, name};
    save_config();
}

void PelmoraApp::connect_as_power_meter(const devices::ScannedDevice& device) {
    remember_power_meter(device.id, device.name);
    send_cmd(devices::command::ConnectPowerMeter{device.id});
}

void PelmoraApp::connect_as_cadence_sensor(const devices::ScannedDevice& device) {
    remember_cadence_sensor(device.id, device.name);
    send_cmd(devices::command::ConnectCadenceSensor{device.id});
}

void PelmoraApp::connect_as(devices::DeviceRole role, const devices::ScannedDevice& device) {
    switch (role) {
        case devices::DeviceRole::Trainer:
            return connect_as_trainer(device);
        case devices::DeviceRole::HeartRate:
            return connect_as_heart_rate(device);
        case devices::DeviceRole::PowerMeter:
            return connect_as_power_meter(device);
        case devices::DeviceRole::CadenceSensor:
            return connect_as_cadence_sensor(device);
    }
}

void PelmoraApp::disconnect_role(devices::DeviceRole role) {
    switch (role) {
        case devices::DeviceRole::Trainer:
            return disconnect_trainer();
        case devices::DeviceRole::HeartRate:
            return disconnect_heart_rate();
        case devices::DeviceRole::PowerMeter:
            return send_cmd(devices::command::DisconnectPowerMeter{});
        case devices::DeviceRole::CadenceSensor:
            return send_cmd(devices::command::DisconnectCadenceSensor{});
    }
}

void PelmoraApp::connect_as_trainer(const devices::ScannedDevice& device) {
    remember_trainer(device.id, device.name);
    send_cmd(devices::command::ConnectTrainer{device.id});
}

void PelmoraApp::connect_as_heart_rate(const devices::ScannedDevice& device) {
    remember_heart_rate(device.id, device.name);
    send_cmd(devices::command::ConnectHeartRate{device.id});
}

void PelmoraApp::disconnect_trainer() {
    send_cmd(devices::command::DisconnectTrainer{});
}

void PelmoraApp::disconnect_heart_rate() {
    send_cmd(devices::command::DisconnectHeartRate{});
}

void PelmoraApp::use_simulated_devices() {
    if (simulated_devices_ || !env_.start_devices) return;
    auto [commands_tx, commands_rx] = core::channel<devices::BleCommand>();
    auto [events_tx, events_rx] = core::channel<devices::BleEvent>();
    if (auto error = env_.start_devices(std::move(commands_rx), std::move(events_tx), "sim")) {
        device_error = "Could not start the simulated devices: " + *error;
        return;
    }
    simulated_devices_ = true;
    cmd_tx = std::move(commands_tx);
    ble_events = std::move(events_rx);
    if (wake_) ble_events.set_waker(wake_);
    // The old manager ended with its adapter; nothing of it is connected.
    sensors = SensorView{};
    scanned_devices.clear();
    scanned_index.clear();
    scanning = false;
    device_error.reset();
    status_message = "Using simulated devices";
}

void PelmoraApp::start_scan() {
    if (!scanning) send_cmd(devices::command::StartScan{});
}

void PelmoraApp::stop_scan() {
    send_cmd(devices::command::StopScan{});
}

void PelmoraApp::switch_rider(std::string_view profile_id) {
    if (config.switch_profile(env_.config_location, profile_id)) ++config_saves_;
    publish_companion_sync();
}

void PelmoraApp::add_rider() {
    config.add_profile(env_.config_location, "Rider " + std::to_string(config.profiles.size() + 1));
    ++config_saves_;
    publish_companion_sync();
    status_message = "New rider added";
}

void PelmoraApp::save_profile() {
    save_config();
    publish_companion_sync();
    status_message = "Saved " + config.active_profile().name;
}

void PelmoraApp::remove_active_rider() {
    const std::string id = config.active_profile().id;
    if (!config.remove_profile(env_.config_location, id)) return;
    ++config_saves_;
    publish_companion_sync();
    status_message = "Rider removed";
}

void PelmoraApp::connect_intervals() {
    intervals_->connect(config.active_profile().id);
}

void PelmoraApp::disconnect_intervals() {
    intervals_->disconnect(config.active_profile_mut());
    save_config();
}

void PelmoraApp::set_intervals_auto_upload(bool on) {
    auto& rider = config.active_profile_mut();
    if (!rider.intervals) return;
    rider.intervals->auto_upload = on;
    save_config();
}

void PelmoraApp::select_planned(std::size_t index) {
    const auto& planned = intervals_->planned(config.active_profile());
    if (index >= planned.size()) return;
    const core::Workout& workout = planned[index].workout;
    auto it = std::find_if(workouts.begin(), workouts.end(),
                           [&](const storage::WorkoutEntry& e) { return e.workout == workout; });
    if (it == workouts.end()) {
        workouts.push_back(storage::WorkoutEntry{workout});
        it = std::prev(workouts.end());
    }
    select_workout(static_cast<std::size_t>(it - workouts.begin()));
}

void PelmoraApp::open_on_intervals(const std::string& ride_id) {
    const auto url = intervals_->activity_url(ride_id);
    if (!url) return;
    // Only web pages go to the browser, whatever the link was made from.
    const bool web = url->rfind("https://", 0) == 0 || url->rfind("http://", 0) == 0;
    auto error = web ? env_.open_web_page(*url) : std::optional<std::string>("not a web link");
    if (error) status_message = "Could not open intervals.icu (" + *error + ")";
}

void PelmoraApp::set_companion_enabled(bool enabled) {
    config.companion_enabled = enabled;
    save_config();
    status_message = enabled ? "Companion server enabled \u2014 restart Pelmora to apply"
                             : "Companion server disabled \u2014 restart Pelmora to apply";
}

void PelmoraApp::set_health_sync_enabled(bool enabled) {
    config.health_sync_enabled = enabled;
    save_config();
}

std::filesystem::path PelmoraApp::ride_files_folder() const {
    return storage::rides_folder(env_.config_location);
}

void PelmoraApp::open_ride_files_folder() {
    const auto folder = ride_files_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (auto error = env_.open_folder ? env_.open_folder(folder) : std::nullopt) {
        status_message = "Could not open folder (" + *error + ")";
    }
}

void PelmoraApp::show_ride_file() {
    if (!ride_detail_ || ride_detail_->file.empty()) return open_ride_files_folder();
    const auto file = ride_files_folder() / ride_detail_->file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return open_ride_files_folder();
    if (auto error = env_.show_file ? env_.show_file(file) : std::nullopt) {
        status_message = "Could not open folder (" + *error + ")";
    }
}

void PelmoraApp::connect_health() {
    if (auto error = health::HealthKit(env_.process.path.value_or("")).request_authorization()) {
        status_message = *error;
        return;
    }
    config.health_sync_enabled = true;
    save_config();
    status_message = "Apple Health connected";
}

std::optional<std::string> PelmoraApp::import_profile_from_health() {
    const health::HealthKit health(env_.process.path.value_or(""));
    if (auto error = health.request_authorization()) return error;
    const auto profile = health.read_profile();
    if (!profile) return profile.error();
    HealthProfileUpdate update;
    update.birth_year = profile->birth_year;
    update.sex = profile->sex;
    update.weight_kg = profile->weight_kg;
    update.height_cm = profile->height_cm;
    update.resting_hr_bpm = profile->resting_hr_bpm;
    switch (apply_health_profile(update)) {
        case HealthUpdateOutcome::Applied:
            return std::nullopt;
        case HealthUpdateOutcome::Empty:
            return std::string("No profile data found in Apple Health");
        case HealthUpdateOutcome::Impossible:
            break;
    }
    return std::string(kImpossibleProfileImport);
}

HealthUpdateOutcome PelmoraApp::apply_health_profile(const HealthProfileUpdate& update) {
    const HealthUpdateOutcome outcome = take_health_values(update);
    if (outcome == HealthUpdateOutcome::Applied) {
        save_config();
        publish_companion_sync();
    }
    return outcome;
}

HealthUpdateOutcome PelmoraApp::take_health_values(const HealthProfileUpdate& update) {
    if (update.empty()) return HealthUpdateOutcome::Empty;
    const auto year = core::local_year_at(env_.wall_now());
    if (!plausible_health_update(update, year)) {
        logging::warn(kLogTarget, "{}", kImpossibleProfileImport);
        status_message = std::string(kImpossibleProfileImport);
        return HealthUpdateOutcome::Impossible;
    }
    apply_health_update(config.active_profile_mut(), update, year);
    return HealthUpdateOutcome::Applied;
}

const std::string& PelmoraApp::companion_connection_hint() {
    // Listing the network interfaces costs system calls: not every frame.
    constexpr auto kRefresh = std::chrono::seconds(5);
    const auto now = env_.monotonic_now();
    if (!connection_hint_at_ || now - *connection_hint_at_ >= kRefresh) {
        connection_hint_ = env_.connection_hint ? env_.connection_hint() : std::string();
        connection_hint_at_ = now;
    }
    return connection_hint_;
}

}  // namespace pelmora::app
