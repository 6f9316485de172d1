// The running device manager's state and steps: the adapter, the two device slots, the scan
// flag and the reconnect plan. Lives inside BleManager::run on the device thread; its steps
// run one at a time, so a slot is never touched by two steps at once.
#pragma once

#include "devices/advertised_kinds.hpp"
#include "devices/ble_manager.hpp"

#include <chrono>
#include <optional>
#include <variant>

namespace pelmora::devices {

// A connected device of one role; a link drop leaves it here until a disconnect command.
using DeviceSlot = central::PeripheralPtr;

// A saved device that refused its reconnect is tried again no sooner than this after the
// failure: it advertises several times a second, and each attempt may hold the device
// thread for long.
inline constexpr std::chrono::seconds kReconnectRetryPause{10};

class ManagerSession {
  public:
    ManagerSession(BleManager& manager, central::AdapterPtr adapter)
        : manager_(manager), adapter_(std::move(adapter)) {}

    // Commands first, as soon as they arrive, then central events in order.
    Task<void> main_loop(central::Stream<central::CentralEvent> central_events);

    void emit(BleEvent event) const { manager_.event_tx_.send(std::move(event)); }
    Task<void> start_scan();
    Task<void> handle_command(BleCommand command);
    Task<void> handle_discovery(const std::string& id);
    Task<void> try_reconnect_match(const ScannedDevice& device);
    void handle_disconnection(const std::string& id) const;

  private:
    enum class Role { Trainer, HeartRate };
    struct CommandsArrived {};
    struct CentralEventsEnded {};
    using InboxItem = std::variant<CommandsArrived, central::CentralEvent, CentralEventsEnded>;

    Task<void> run_pending_commands();
    Task<void> connect_role(Role role, std::string id, bool from_plan);
    Task<void> disconnect_role(Role role);
    Task<void> write_trainer(std::vector<std::uint8_t> bytes);
    Task<void> stop_scan_for_connect();
    Task<std::string> device_name(central::Peripheral& peripheral);
    // Notes what the device offers before our connection adds its GATT services.
    Task<void> note_kind_before_connecting(const std::string& id);
    // An open entry of the active plan matches the device by its id or its advertised name.
    bool sought_by_plan(ScannedDevice device, bool named) const;
    void emit_status(Role role, ConnectionState state) const;
    // False while the plan entry of the role waits out its retry pause.
    bool may_reconnect(Role role) const;

    BleManager& manager_;
    central::AdapterPtr adapter_;
    DeviceSlot trainer_slot_;
    DeviceSlot heart_rate_slot_;
    bool scanning_ = false;
    AdvertisedKinds kinds_;
    ReconnectPlan plan_;
    bool trainer_reconnected_ = false;
    bool hr_reconnected_ = false;
    bool plan_active_ = false;
    std::optional<core::MonotonicClock::time_point> trainer_retry_at_;
    std::optional<core::MonotonicClock::time_point> hr_retry_at_;
};

// True when the slot holds a peripheral whose identifier is `id`.
bool peripheral_matches(const DeviceSlot& slot, const std::string& id);

}  // namespace pelmora::devices
