// The devices as the model holds them: the channels to the device manager, each role's
// connection and readings (`SensorView`), the devices the last scan found and the adapter's
// state. A role is a value: every role is connected, disconnected and reported by the same
// code. Main thread; the device manager runs on its own thread behind the channels.
#pragma once

#include "app/devices/sensor_view.hpp"
#include "core/clock.hpp"
#include "core/saved_device.hpp"
#include "devices/ble_messages.hpp"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelmora::app {

class DeviceLinks {
  public:
    DeviceLinks(devices::CommandSender commands, devices::EventReceiver events,
                std::function<void()> wake);

    // --- Commands to the device manager
    void send(devices::BleCommand command);
    void send_all(std::vector<devices::BleCommand> commands);
    void connect(core::DeviceRole role, const std::string& id);
    void disconnect(core::DeviceRole role);
    void start_scan();  // unless one runs
    void stop_scan();
    void reconnect_saved(const core::SavedDevices& saved);
    // Looks for a device of each of these roles (a trainer, a strap) and hands the first one
    // found to the model to connect; the scan ends when all are found.
    void find_and_connect(std::vector<core::DeviceRole> roles);
    // Once the adapter is ready (after the saved devices were asked for): the search begins.
    void search_wanted();
    // Another device manager takes over (the simulated devices): nothing of the old one is
    // connected any more.
    void replace(devices::CommandSender commands, devices::EventReceiver events);

    // What the frame's device events brought that the rest of the model acts on.
    struct News {
        bool adapter_ready = false;  // the saved devices may be reconnected now
        std::vector<std::pair<core::DeviceRole, core::SavedDevice>> connected;
        std::optional<std::string> status_line;
        bool repaint = false;  // readings or discoveries to draw
        // Devices found for `find_and_connect`, to connect in their roles.
        std::vector<std::pair<core::DeviceRole, devices::ScannedDevice>> found;
    };
    // Takes the events that arrived and expires readings that went stale.
    News take_events(core::MonotonicClock::time_point now);

    // --- What the pages read
    const SensorView& sensors() const { return sensors_; }
    const std::vector<devices::ScannedDevice>& scanned() const { return scanned_; }
    bool scanning() const { return scanning_; }
    bool bluetooth_ready() const { return bluetooth_ready_; }
    const std::optional<std::string>& error() const { return error_; }
    void set_error(std::string message) { error_ = std::move(message); }
    // "Reconnecting trainer…": one line per role whose device is on its way back.
    std::vector<std::string> reconnect_notices() const;

  private:
    void take(const devices::BleEvent& event, core::MonotonicClock::time_point now, News& news);
    void take_if_wanted(const devices::ScannedDevice& device, News& news);

    devices::CommandSender commands_;
    devices::EventReceiver events_;
    std::function<void()> wake_;
    SensorView sensors_;
    std::vector<devices::ScannedDevice> scanned_;
    std::unordered_map<std::string, std::size_t> scanned_index_;
    bool scanning_ = false;
    bool bluetooth_ready_ = false;
    std::vector<core::DeviceRole> wanted_roles_;
    std::optional<std::string> error_;
};

}  // namespace pelmora::app
