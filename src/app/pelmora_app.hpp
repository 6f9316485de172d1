// The application state: everything the window shows and every operation the pages call.
//
// Main thread only. Other threads reach it through the channels it drains once per frame.
#pragma once

#include "app/app_environment.hpp"
#include "app/page.hpp"
#include "app/viewport.hpp"
#include "app/window_runner.hpp"
#include "core/channel.hpp"
#include "devices/ble_messages.hpp"
#include "ui/layout_metrics.hpp"
#include "update/update_check.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmora::app {

struct PlotPoint {
    double x = 0;
    double y = 0;
};

class PelmoraApp final : public WindowApp {
public:
    // Builds the application in its start-up order. `wake` is called from other threads
    // when a message arrives for the frame loop.
    PelmoraApp(AppEnvironment env, devices::CommandSender cmd_tx,
               devices::EventReceiver ble_events, std::function<void()> wake = {});

    // One frame.
    void update(Viewport& viewport) override;
    // The window is closing.
    void on_exit() override;

    // Sends a command to the device manager; dropped when it is gone.
    void send_cmd(devices::BleCommand command);
    ui::LayoutMetrics layout_metrics(float content_height) const;

    // Operations of the integration glue.
    void auto_reconnect_saved_devices();
    void request_update_check();
    void publish_companion_state();
    void publish_companion_sync();

    // Configuration saves go through here so that every moment that saves is one call.
    void save_config();

    // --- Channels and handles
    devices::CommandSender cmd_tx;
    devices::EventReceiver ble_events;
    core::Receiver<update::UpdateCheckResult> update_rx;

    // --- Device state
    std::vector<devices::ScannedDevice> scanned_devices;
    std::unordered_map<std::string, std::size_t> scanned_index;
    bool scanning = false;
    bool bluetooth_ready = false;
    devices::ConnectionState trainer_state = devices::ConnectionState::Disconnected;
    devices::ConnectionState hr_state = devices::ConnectionState::Disconnected;
    bool trainer_connected = false;
    bool hr_connected = false;
    std::optional<std::string> status_message;
    std::optional<std::string> device_error;

    // --- Live metrics
    float power_w = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    float distance_m = 0;
    float elevation_m = 0;
    float grade_percent = 0;
    std::uint16_t heart_rate_bpm = 0;

    // --- Ride session
    Page page = Page::welcome;
    Page previous_page = Page::welcome;
    bool session_active = false;
    bool session_paused = false;
    bool workout_ride = false;
    std::optional<MonotonicClock::time_point> ride_started_at;
    std::optional<MonotonicClock::time_point> pause_started_at;
    MonotonicClock::duration paused_total{};
    std::uint64_t elapsed_secs = 0;
    std::optional<float> target_power_w;
    std::optional<std::uint16_t> last_sent_target_w;
    std::optional<std::uint8_t> target_hr_zone;
    float last_elevation_distance_m = 0;
    MonotonicClock::time_point last_frame_at;
    std::deque<PlotPoint> power_history;
    std::deque<PlotPoint> hr_history;
    std::deque<PlotPoint> speed_history;
    std::deque<PlotPoint> elevation_history;

    // --- Update state
    update::UpdateCheckResult update_status = update::UpToDate{};
    std::optional<update::UpdateOffer> update_offer;
    bool update_check_in_flight = true;
    bool update_blocking = false;
    bool update_dismissed = false;
    std::optional<std::string> download_note;

    // --- User interface
    bool fullscreen = false;
    bool about_open = false;
    std::optional<std::size_t> selected_workout;

    const AppEnvironment& env() const { return env_; }
    // How often the configuration was written since start (a diagnostic for tests and logs).
    std::uint64_t config_saves() const { return config_saves_; }

private:
    void drain_update_results();
    void drain_device_events(Viewport& viewport);
    void handle_device_event(const devices::BleEvent& event, Viewport& viewport);
    void start_update_thread();
    // A device connected: remember it as the role's saved device and save.
    void remember_trainer(const std::string& id, const std::string& name);
    void remember_heart_rate(const std::string& id, const std::string& name);

    AppEnvironment env_;
    std::function<void()> wake_;
    std::uint64_t config_saves_ = 0;
};

}  // namespace pelmora::app
