#include "devices/device_matching.hpp"
#include "devices/heart_rate_link.hpp"
#include "devices/manager_session.hpp"
#include "devices/parsers/control_point.hpp"
#include "devices/trainer_link.hpp"

#include <utility>

namespace pelmora::devices {

Task<void> ManagerSession::start_scan() {
    auto started = co_await adapter_->start_scan(scan_filter_services());
    if (!started) {
        emit(event::Error{started.error()});
        co_return;
    }
    scanning_ = true;
    emit(event::ScanStarted{});
}

Task<void> ManagerSession::handle_command(BleCommand command) {
    if (std::holds_alternative<command::StartScan>(command)) {
        if (!scanning_) co_await start_scan();
    } else if (std::holds_alternative<command::StopScan>(command)) {
        if (scanning_ && (co_await adapter_->stop_scan()).ok()) {
            scanning_ = false;
            emit(event::ScanStopped{});
        }
    } else if (auto* trainer = std::get_if<command::ConnectTrainer>(&command)) {
        co_await connect_role(Role::Trainer, trainer->id, false);
    } else if (auto* monitor = std::get_if<command::ConnectHeartRate>(&command)) {
        co_await connect_role(Role::HeartRate, monitor->id, false);
    } else if (std::holds_alternative<command::DisconnectTrainer>(command)) {
        co_await disconnect_role(Role::Trainer);
    } else if (std::holds_alternative<command::DisconnectHeartRate>(command)) {
        co_await disconnect_role(Role::HeartRate);
    } else if (std::holds_alternative<command::RequestControl>(command)) {
        co_await write_trainer(encode_request_control());
    } else if (std::holds_alternative<command::StartOrResume>(command)) {
        co_await write_trainer(encode_start_or_resume());
    } else if (std::holds_alternative<command::Stop>(command)) {
        co_await write_trainer(encode_stop());
    } else if (auto* target = std::get_if<command::SetTargetPower>(&command)) {
        // Write failures (a dropped link, say) are not reported.
        if (trainer_slot_) (void)co_await ftms_set_target_power(*trainer_slot_, target->watts);
    } else if (auto* reconnect = std::get_if<command::ReconnectSaved>(&command)) {
        if (!reconnect->plan.trainer && !reconnect->plan.heart_rate) co_return;
        plan_ = reconnect->plan;
        trainer_reconnected_ = false;
        hr_reconnected_ = false;
        trainer_retry_at_.reset();
        hr_retry_at_.reset();
        plan_active_ = true;
        emit(event::ReconnectStarted{});
        co_await start_scan();
    }
}

Task<void> ManagerSession::write_trainer(std::vector<std::uint8_t> bytes) {
    if (trainer_slot_) (void)co_await write_control_point(*trainer_slot_, std::move(bytes));
}

void ManagerSession::emit_status(Role role, ConnectionState state) const {
    if (role == Role::Trainer) {
        emit(event::TrainerStatus{state});
    } else {
        emit(event::HeartRateStatus{state});
    }
}

Task<void> ManagerSession::stop_scan_for_connect() {
    if (!scanning_) co_return;
    (void)co_await adapter_->stop_scan();
    scanning_ = false;
    emit(event::ScanStopped{});
}

Task<void> ManagerSession::connect_role(Role role, std::string id, bool from_plan) {
    emit_status(role, ConnectionState::Connecting);
    // An explicit connect ends the scan; a reconnect keeps scanning for the plan's other entry.
    if (!from_plan) co_await stop_scan_for_connect();

    co_await note_kind_before_connecting(id);
    central::Result<central::PeripheralPtr> connected = central::Failure{};
    if (role == Role::Trainer) {
        connected = co_await connect_trainer(*adapter_, id, manager_.event_tx_);
    } else {
        connected = co_await connect_heart_rate(*adapter_, id, manager_.event_tx_);
    }
    if (!connected) {
        // Also after a failed reconnect: the role must not stay reported as connecting.
        emit_status(role, ConnectionState::Disconnected);
        emit(event::Error{connected.error()});
        // Counted from the failure: even after a slow attempt the loop gets the whole pause.
        if (from_plan) {
            (role == Role::Trainer ? trainer_retry_at_ : hr_retry_at_) =
                manager_.now_() + kReconnectRetryPause;
        }
        co_return;
    }
    central::PeripheralPtr peripheral = *connected;
    const std::string name = co_await device_name(*peripheral);
    const std::string id_text = peripheral->id();
    if (role == Role::Trainer) {
        trainer_slot_ = peripheral;  // a previous trainer is released without a disconnect
        trainer_reconnected_ = true;
        emit_status(role, ConnectionState::Connected);
        emit(event::TrainerConnected{id_text, name});
    } else {
        heart_rate_slot_ = peripheral;
        hr_reconnected_ = true;
        emit_status(role, ConnectionState::Connected);
        emit(event::HeartRateConnected{id_text, name});
    }
}

Task<void> ManagerSession::note_kind_before_connecting(const std::string& id) {
    auto peripheral = co_await adapter_->peripheral(id);
    if (!peripheral) co_return;  // the connection attempt reports it
    auto properties = co_await (*peripheral)->properties();
    if (properties && properties->has_value())
        kinds_.connecting((*peripheral)->id(), (*properties)->services);
}

Task<void> ManagerSession::disconnect_role(Role role) {
    DeviceSlot& slot = role == Role::Trainer ? trainer_slot_ : heart_rate_slot_;
    DeviceSlot taken = std::exchange(slot, nullptr);
    if (taken) (void)co_await taken->disconnect();
    emit_status(role, ConnectionState::Disconnected);
}

}  // namespace pelmora::devices
