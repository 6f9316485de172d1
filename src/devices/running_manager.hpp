// The running device manager's state and steps: the adapter, one RoleLink per device role,
// the scans' owner, the reconnect plan and what the ride asks of the trainer. Lives inside
// BleManager::run on the device thread. Connection attempts run as tasks of their own beside
// the loop, so a device that is slow to answer never holds up commands to another one;
// everything still runs on the one thread, interleaved at await points.
#pragma once

#include "devices/advertised_kinds.hpp"
#include "devices/ble_manager.hpp"
#include "devices/role_link.hpp"
#include "devices/scan_owner.hpp"
#include "devices/trainer_intent.hpp"
#include "devices/trainer_link.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace pelmora::devices {

// A saved device that refused its reconnect is tried again no sooner than this after the
// failure: it advertises several times a second, and each attempt may hold its role for long.
inline constexpr std::chrono::seconds kReconnectRetryPause{10};

// A trainer that keeps saying it lost control is asked again at most this often, so that one
// refusing every write cannot start an endless exchange.
inline constexpr std::chrono::seconds kControlRegainPause{1};

using Role = DeviceRole;

class RunningManager : public std::enable_shared_from_this<RunningManager> {
  public:
    RunningManager(BleManager& manager, central::AdapterPtr adapter)
        : manager_(manager),
          events_(manager.event_tx_),
          clock_(manager.clock_),
          adapter_(adapter),
          scans_(std::move(adapter), manager.event_tx_) {}

    // Commands first, as soon as they arrive, then central events in order.
    Task<void> main_loop(central::Stream<central::CentralEvent> central_events);

    void emit(BleEvent event) const { events_.send(std::move(event)); }
    Task<void> handle_command(BleCommand command);
    Task<void> handle_discovery(const std::string& id);
    Task<void> try_reconnect_match(const ScannedDevice& device);
    void handle_disconnection(const std::string& id);

  private:
    // Who asked for a connection: the rider, the saved-device plan, or a dropped link.
    enum class Attempt { Explicit, Plan, Reconnect };
    struct CommandsArrived {};
    struct CentralEventsEnded {};
    struct ControlLost {
        std::string id;
    };
    using InboxItem =
        std::variant<CommandsArrived, central::CentralEvent, CentralEventsEnded, ControlLost>;
    using Inbox = central::AsyncQueue<InboxItem>;

    RoleLink& link(Role role) { return links_[static_cast<std::size_t>(role)]; }
    const RoleLink& link(Role role) const { return links_[static_cast<std::size_t>(role)]; }
    RoleLink& trainer() { return link(Role::Trainer); }

    Task<void> run_pending_commands();
    // Starts an attempt as a task of its own, unless the role has one running.
    void spawn_attempt(Role role, std::string id, Attempt kind);
    Task<void> run_attempt(Role role, std::string id, Attempt kind, std::uint64_t generation);
    // One attempt of the role; true when the device is connected and set up.
    Task<bool> attempt(Role role, std::string id, Attempt kind, std::uint64_t generation);
    Task<bool> connect_role(Role role, std::string id, Attempt kind, std::uint64_t generation);
    // Tries the dropped device again and again on the reconnect schedule.
    Task<void> keep_connected(Role role, std::string id, std::uint64_t generation);
    void connect_command(Role role, std::string id);
    Task<void> disconnect_role(Role role);
    Task<void> trainer_command(const BleCommand& command);
    Task<void> regain_control(std::string id);
    Task<void> check_plan_complete();
    Task<void> stop_scan_for_connect();
    void start_plan(const ReconnectPlan& plan);
    Task<std::string> device_name(central::Peripheral& peripheral);
    // Notes what the device offers before our connection adds its GATT services.
    Task<void> note_kind_before_connecting(const std::string& id);
    // An open entry of the active plan matches the device by its id or its advertised name.
    bool sought_by_plan(ScannedDevice device, bool named) const;
    void emit_status(Role role, ConnectionState state) const;
    // False while the plan entry of the role waits out its retry pause.
    bool may_reconnect(Role role) const;
    ControlLostHandler control_lost_handler(const std::string& id) const;

    // Finding a dropped device the adapter no longer knows (manager_seek.cpp).
    bool seeks(Role role) const;
    bool seeking_any() const;
    Task<bool> adapter_knows(const std::string& id);
    // Scans for the role's device unless a scan runs already.
    Task<void> seek(Role role, std::uint64_t generation);
    // A sighting of a sought device: its reconnect attempt starts at once.
    Task<void> resolve_sought(const std::string& id);
    Task<void> end_seek_scan_if_idle();

    BleManager& manager_;  // for its command receiver; only the loop uses it
    EventSender events_;
    ManagerClockPtr clock_;
    central::AdapterPtr adapter_;
    std::optional<asio::any_io_executor> executor_;
    std::weak_ptr<Inbox> inbox_;
    bool ended_ = false;
    std::array<RoleLink, kDeviceRoles.size()> links_;
    TrainerIntent intent_;
    // The connected trainer's ranges, read at its connect.
    TrainerRanges ranges_;
    std::optional<core::MonotonicClock::time_point> last_regain_at_;
    bool regain_waiting_ = false;
    ScanOwner scans_;
    AdvertisedKinds kinds_;
    ReconnectPlan plan_;
    bool plan_active_ = false;
};

}  // namespace pelmora::devices
