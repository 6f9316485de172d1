// Connection attempts of the two roles and the reconnect of a dropped device. Each attempt
// runs as a task beside the manager loop; a role has at most one attempt at a time.
#include "core/logging.hpp"
#include "devices/heart_rate_link.hpp"
#include "devices/reconnect_schedule.hpp"
#include "devices/running_manager.hpp"
#include "devices/sensor_links.hpp"
#include "devices/trainer_link.hpp"

namespace pelmora::devices {

namespace {
constexpr std::string_view kTarget = "pelmora::devices::ble_manager";

const char* role_name(DeviceRole role) {
    switch (role) {
        case DeviceRole::Trainer:
            return "trainer";
        case DeviceRole::HeartRate:
            return "heart-rate monitor";
        case DeviceRole::PowerMeter:
            return "power meter";
        case DeviceRole::CadenceSensor:
            break;
    }
    return "cadence sensor";
}
}  // namespace

void RunningManager::connect_command(Role role, std::string id) {
    RoleLink& l = link(role);
    // The rider's choice replaces any reconnect of the role still going on.
    l.rider_took_over();
    if (l.attempting) {
        emit_status(role, ConnectionState::Connecting);
        l.queued_connect = std::move(id);
        return;
    }
    spawn_attempt(role, std::move(id), Attempt::Explicit);
}

void RunningManager::spawn_attempt(Role role, std::string id, Attempt kind) {
    RoleLink& l = link(role);
    if (l.attempting || !executor_) return;
    // Marked at once, so that a second sighting before the task starts does not start another.
    l.attempting = true;
    asio::co_spawn(*executor_, run_attempt(role, std::move(id), kind, l.generation),
                   asio::detached);
}

Task<void> RunningManager::run_attempt(Role role, std::string id, Attempt kind,
                                       std::uint64_t generation) {
    auto self = shared_from_this();
    link(role).attempting = false;  // `attempt` holds the role from here
    const bool connected = co_await attempt(role, std::move(id), kind, generation);
    if (connected && kind == Attempt::Plan) co_await check_plan_complete();
}

Task<bool> RunningManager::attempt(Role role, std::string id, Attempt kind,
                                   std::uint64_t generation) {
    RoleLink& l = link(role);
    l.attempting = true;
    const bool connected = co_await connect_role(role, std::move(id), kind, generation);
    l.attempting = false;
    if (!ended_ && l.queued_connect) {
        spawn_attempt(role, *std::exchange(l.queued_connect, std::nullopt), Attempt::Explicit);
    }
    co_return connected;
}

Task<bool> RunningManager::connect_role(Role role, std::string id, Attempt kind,
                                        std::uint64_t generation) {
    RoleLink& l = link(role);
    const bool trainer = role == Role::Trainer;
    // Made obsolete before it began (a Disconnect right behind the command, say).
    if (ended_ || l.generation != generation) co_return false;
    // A reconnect keeps the role at Connecting from the drop until it is back.
    if (kind != Attempt::Reconnect) emit_status(role, ConnectionState::Connecting);
    // An explicit connect ends the scan; the others keep scanning for the plan's other entry.
    if (kind == Attempt::Explicit) co_await stop_scan_for_connect();

    co_await note_kind_before_connecting(id);
    central::Result<central::PeripheralPtr> connected = central::Failure{};
    switch (role) {
        case Role::Trainer: {
            // The rider's connect starts the trainer; a returning one resumes only a running
            // ride.
            TrainerSetup setup{kind != Attempt::Reconnect || !intent_.stopped,
                               control_lost_handler(id)};
            connected = co_await connect_trainer(*adapter_, id, events_, std::move(setup));
            break;
        }
        case Role::HeartRate:
            connected = co_await connect_heart_rate(*adapter_, id, events_);
            break;
        case Role::PowerMeter:
            connected = co_await connect_power_meter(*adapter_, id, events_);
            break;
        case Role::CadenceSensor:
            connected = co_await connect_cadence_sensor(*adapter_, id, events_);
            break;
    }
    if (ended_ || l.generation != generation) {
        // The rider disconnected or chose another device meanwhile.
        if (connected) (void)co_await (*connected)->disconnect();
        co_return false;
    }
    if (!connected) {
        if (kind == Attempt::Reconnect) {
            logging::info(kTarget, "Reconnecting the {} failed: {}", role_name(role),
                          connected.error());
            co_return false;
        }
        // Also after a failed plan attempt: the role must not stay reported as connecting.
        emit_status(role, ConnectionState::Disconnected);
        emit(event::Error{connected.error()});
        // Counted from the failure: even after a slow attempt the loop gets the whole pause.
        if (kind == Attempt::Plan) l.retry_at = clock_->now() + kReconnectRetryPause;
        co_return false;
    }
    central::PeripheralPtr peripheral = *connected;
    TrainerCapabilities capabilities;
    if (trainer) {
        capabilities = co_await read_trainer_capabilities(*peripheral);
        const TrainerRanges ranges{capabilities.power, capabilities.inclination};
        // The ride's target or grade, right behind the connect's own control writes.
        if (auto hold = hold_write(intent_, ranges)) {
            (void)co_await write_control_point(*peripheral, std::move(*hold));
        }
    }
    const std::string name = co_await device_name(*peripheral);
    if (ended_ || l.generation != generation) {
        (void)co_await peripheral->disconnect();
        co_return false;
    }
    l.slot = peripheral;  // a previous device is released without a disconnect
    l.keep_id = peripheral->id();
    l.reconnected = true;
    emit_status(role, ConnectionState::Connected);
    if (role == Role::Trainer) ranges_ = {capabilities.power, capabilities.inclination};
    emit(event::RoleConnected{role, peripheral->id(), name, std::move(capabilities)});
    co_return true;
}

void RunningManager::handle_disconnection(const std::string& id) {
    for (Role role : kDeviceRoles) {
        RoleLink& l = link(role);
        if (!l.holds(id)) continue;
        // Not asked for (the rider's Disconnect empties the slot first): get it back.
        l.slot.reset();
        emit_status(role, ConnectionState::Disconnected);
        if (!l.keep_id || !executor_) continue;
        emit_status(role, ConnectionState::Connecting);
        asio::co_spawn(*executor_, keep_connected(role, *l.keep_id, ++l.generation),
                       asio::detached);
    }
}

Task<void> RunningManager::keep_connected(Role role, std::string id, std::uint64_t generation) {
    auto self = shared_from_this();
    RoleLink& l = link(role);
    for (std::size_t n = 0;; ++n) {
        if (const auto delay = reconnect_delay(n); delay.count() > 0) {
            co_await clock_->wait_until(clock_->now() + delay);
        }
        if (ended_ || l.generation != generation || l.slot) co_return;
        // Another attempt holds the role (the plan found the device too): wait for the next turn.
        if (l.attempting) continue;
        if (!co_await adapter_knows(id)) {
            // Nothing to connect to until the device is heard again; a sighting tries at once.
            co_await seek(role, generation);
            continue;
        }
        if (l.seeking) {
            l.seeking.reset();
            co_await end_seek_scan_if_idle();
        }
        if (co_await attempt(role, id, Attempt::Reconnect, generation)) co_return;
    }
}

ControlLostHandler RunningManager::control_lost_handler(const std::string& id) const {
    return [inbox = inbox_, id] {
        if (auto queue = inbox.lock()) queue->push(ControlLost{id});
    };
}

Task<void> RunningManager::note_kind_before_connecting(const std::string& id) {
    auto peripheral = co_await adapter_->peripheral(id);
    if (!peripheral) co_return;  // the connection attempt reports it
    auto properties = co_await (*peripheral)->properties();
    if (properties && properties->has_value())
        kinds_.connecting((*peripheral)->id(), (*properties)->services);
}

}  // namespace pelmora::devices
