/*
 * Sends commands to the Bluetooth side and turns its events into device state and a summary for
 * the caller. Commands go out through send(); their effect shows only when take_events() drains
 * the receiver and take() applies each event to the sensor view, the scan list and the error. What
 * the caller has to act on is returned in News. Searching joins the two directions:
 * find_and_connect() stores the wanted roles and starts a scan, and each discovery is then matched
 * against them.
 */
#include "app/devices/device_links.hpp"

#include "core/logging.hpp"
#include "core/overloaded.hpp"

#include <algorithm>

namespace pelmora::app {

DeviceLinks::DeviceLinks(devices::CommandSender commands, devices::EventReceiver events,
                         std::function<void()> wake)
    : commands_(std::move(commands)), events_(std::move(events)), wake_(std::move(wake)) {
    // The waker is optional; without one, events wait until the next take_events() call.
    if (wake_) events_.set_waker(wake_);
}

void DeviceLinks::send(devices::BleCommand command) {
    (void)commands_.send(std::move(command));
}

void DeviceLinks::send_all(std::vector<devices::BleCommand> commands) {
    for (auto& c : commands) send(std::move(c));
}

void DeviceLinks::connect(core::DeviceRole role, const std::string& id) {
    send(devices::command::Connect{role, id});
}

void DeviceLinks::disconnect(core::DeviceRole role) {
    send(devices::command::Disconnect{role});
}

void DeviceLinks::start_scan() {
    // The flag follows the ScanStarted and ScanStopped events, not this call, so it stays false
    // until the first of them has been taken.
    if (!scanning_) send(devices::command::StartScan{});
}

void DeviceLinks::stop_scan() {
    send(devices::command::StopScan{});
}

void DeviceLinks::reconnect_saved(const core::SavedDevices& saved) {
    // With no saved devices no command goes out.
    if (!saved.empty()) send(devices::command::ReconnectSaved{saved});
}

void DeviceLinks::replace(devices::CommandSender commands, devices::EventReceiver events) {
    commands_ = std::move(commands);
    events_ = std::move(events);
    // The waker belonged to the old receiver, so the new one has to be given it again or events
    // would no longer wake the program.
    if (wake_) events_.set_waker(wake_);
    // Readings, scan results and the error came from the old link and would be out of date beside
    // the new one.
    sensors_ = SensorView{};
    scanned_.clear();
    scanned_index_.clear();
    scanning_ = false;
    error_.reset();
}

std::vector<std::string> DeviceLinks::reconnect_notices() const {
    std::vector<std::string> out;
    for (const core::DeviceRole role : core::kDeviceRoles) {
        // Roles are checked in the order of kDeviceRoles, which also sets the order of the
        // notices.
        if (sensors_.state(role) == devices::ConnectionState::Connecting)
            out.push_back("Reconnecting " + std::string(core::role_words(role)) + "\u2026");
    }
    return out;
}

void DeviceLinks::find_and_connect(std::vector<core::DeviceRole> roles) {
    // Replaces an earlier wish list instead of adding to it.
    wanted_roles_ = std::move(roles);
    search_wanted();
}

void DeviceLinks::search_wanted() {
    // If the adapter is not ready the roles stay wanted, and calling this again once it is starts
    // the scan.
    if (bluetooth_ready_ && !wanted_roles_.empty()) start_scan();
}

void DeviceLinks::take_if_wanted(const devices::ScannedDevice& device, News& news) {
    // Only a device that says what it is: an unknown one could be anything nearby.
    if (device.kind == devices::DeviceKind::Unknown) return;
    const devices::RoleSet offered = devices::offered_roles(device);
    // The order of the wanted roles decides. With Trainer and PowerMeter wanted in that order, a
    // device offering both is taken as the Trainer, and PowerMeter stays wanted.
    const auto role = std::find_if(wanted_roles_.begin(), wanted_roles_.end(),
                                   [&](core::DeviceRole r) { return offered.has(r); });
    if (role == wanted_roles_.end()) return;
    // The role is copied into the news before the erase, which makes the iterator invalid.
    news.found.emplace_back(*role, device);
    wanted_roles_.erase(role);
    // The scan goes on while some role is still open and is stopped when the last one is filled.
    if (wanted_roles_.empty()) stop_scan();
}

DeviceLinks::News DeviceLinks::take_events(core::MonotonicClock::time_point now) {
    News news;
    while (auto event = events_.try_recv()) take(*event, now, news);
    // Expiry runs after the queue is empty, so readings that have just arrived count before old
    // ones are dropped. The whole batch shares one time.
    sensors_.expire(now);
    return news;
}

void DeviceLinks::take(const devices::BleEvent& event, core::MonotonicClock::time_point now,
                       News& news) {
    using namespace devices::event;
    std::visit(core::Overloaded{
                   [&](const AdapterReady&) {
                       bluetooth_ready_ = true;
                       // The caller is told and decides what to start; no reconnect or search is
                       // sent from here.
                       news.adapter_ready = true;
                   },
                   [&](const AdapterUnavailable& e) {
                       bluetooth_ready_ = false;
                       error_ = e.message;
                   },
                   [&](const ScanStarted&) {
                       scanning_ = true;
                       // The index holds positions in the list, so the two must be cleared
                       // together.
                       scanned_.clear();
                       scanned_index_.clear();
                   },
                   [&](const ScanStopped&) { scanning_ = false; },
                   [&](const DeviceDiscovered& e) {
                       if (auto it = scanned_index_.find(e.device.id); it != scanned_index_.end()) {
                           // A device seen again keeps its position and takes the newer data.
                           scanned_[it->second] = e.device;
                       } else {
                           // The size before the append is the new device's position, so this has
                           // to come before push_back.
                           scanned_index_.emplace(e.device.id, scanned_.size());
                           scanned_.push_back(e.device);
                       }
                       news.repaint = true;
                       // Sightings of a known device are matched too, so one whose kind was
                       // unknown at first can still be taken later.
                       take_if_wanted(e.device, news);
                   },
                   [&](const RoleStatus& e) { sensors_.status(e.role, e.state); },
                   [&](const RoleConnected& e) {
                       // Capabilities are stored for the trainer only; other roles pass them by.
                       if (e.role == core::DeviceRole::Trainer)
                           sensors_.trainer_capabilities(e.capabilities);
                       news.connected.emplace_back(e.role, core::SavedDevice{e.id, e.name});
                       // News holds one status line, so a later event in the same batch replaces
                       // it, while news.connected keeps an entry for each connection.
                       news.status_line =
                           std::string(core::role_title(e.role)) + " connected: " + e.name;
                       // Logged too, so that whoever drives the program from outside can
                       // wait for it.
                       logging::info("pelmora::app::devices", "{}", *news.status_line);
                       error_.reset();
                   },
                   [&](const TrainerData& e) {
                       sensors_.trainer_data(e, now);
                       news.repaint = true;
                   },
                   [&](const HeartRateReading& e) {
                       sensors_.heart_rate(e.bpm, now);
                       news.repaint = true;
                   },
                   [&](const PowerMeterData& e) {
                       sensors_.power_meter_data(e, now);
                       news.repaint = true;
                   },
                   [&](const CadenceData& e) {
                       sensors_.cadence_data(e.cadence_rpm, now);
                       news.repaint = true;
                   },
                   [&](const Status& e) {
                       news.status_line = e.message;
                       error_.reset();
                   },
                   [&](const ReconnectStarted&) {
                       // Leaves the error as it is, unlike the status and connection events, which
                       // clear it.
                       news.status_line = "Reconnecting to saved devices\u2026";
                   },
                   [&](const Error& e) { error_ = e.message; },
               },
               event);
}

}  // namespace pelmora::app
