#include "app/pelmora_app.hpp"

#include "core/logging.hpp"
#include "health/platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace pelmora::app {
namespace {
constexpr std::string_view kLogTarget = "pelmora::app";
}  // namespace

PelmoraApp::PelmoraApp(AppEnvironment env, devices::CommandSender cmd_tx_,
                       devices::EventReceiver ble_events_, std::function<void()> wake)
    : cmd_tx(std::move(cmd_tx_)),
      ble_events(std::move(ble_events_)),
      update_rx(core::channel<update::UpdateCheckResult>().second),
      env_(std::move(env)),
      wake_(std::move(wake)) {
    if (wake_) ble_events.set_waker(wake_);

    // 1. Theme and fonts: set up by the interface before the model is built.
    // 2. Configuration.
    config = storage::AppConfig::load(env_.config_location);
    // 3. Workout library.
    reload_workouts();
    // 4. Ride history; rides nobody owns yet go to the active rider.
    rides = storage::load_ride_history(env_.config_location, config.active_profile());
    // 5. The companion bridge starts here once it exists.
    // 6. The first update check.
    start_update_thread();
    // 7. Everything else keeps its initial value; what costs a system call is asked once.
    last_frame_at = env_.monotonic_now();
    health_available_ = env_.health_available && env_.health_available();
    // 8. Tell the companion where we are.
    publish_companion_sync();
    publish_companion_state();
}

void PelmoraApp::on_exit() {
    save_config();
}

void PelmoraApp::send_cmd(devices::BleCommand command) {
    (void)cmd_tx.send(std::move(command));
}

void PelmoraApp::save_config() {
    config.save(env_.config_location);
    ++config_saves_;
}

void PelmoraApp::reload_workouts() {
    workouts = storage::load_workouts_from(
        env_.workout_directories(storage::config_dir(env_.config_location)));
    logging::info(kLogTarget, "Workout library: {} workouts", workouts.size());
}

void PelmoraApp::auto_reconnect_saved_devices() {
    devices::ReconnectPlan plan{config.saved_trainer, config.saved_hr};
    if (!plan.trainer && !plan.heart_rate) return;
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

void PelmoraApp::start_scan() {
    if (!scanning) send_cmd(devices::command::StartScan{});
}

void PelmoraApp::stop_scan() {
    send_cmd(devices::command::StopScan{});
}

void PelmoraApp::switch_rider(std::string_view profile_id) {
    config.switch_profile(env_.config_location, profile_id);
    publish_companion_sync();
}

void PelmoraApp::add_rider() {
    config.add_profile(env_.config_location, "Rider " + std::to_string(config.profiles.size() + 1));
    publish_companion_sync();
    status_message = "New rider added";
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

void PelmoraApp::connect_health() {
    if (auto error = health::HealthKit::request_authorization()) {
        status_message = *error;
        return;
    }
    config.health_sync_enabled = true;
    save_config();
    status_message = "Apple Health connected";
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

void PelmoraApp::publish_companion_state() {}

void PelmoraApp::publish_companion_sync() {}

void PelmoraApp::request_update_check() {
    if (update_check_in_flight) return;
    update_check_in_flight = true;
    download_note.reset();
    start_update_thread();
}

void PelmoraApp::open_update_download() {
    if (!update_offer) return;
    auto error = env_.open_download_url(update_offer->download_url);
    download_note = error ? std::move(*error) : "Opening download in your browser\u2026";
}

void PelmoraApp::start_update_thread() {
    // A fresh channel per check: a late result of an older check lands nowhere.
    auto [tx, rx] = core::channel<update::UpdateCheckResult>();
    if (wake_) rx.set_waker(wake_);
    update_rx = std::move(rx);
    try {
        std::thread([check = env_.check_for_update, tx = std::move(tx)] {
            (void)tx.send(check());
        }).detach();
    } catch (const std::exception&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace pelmora::app
