#include "devices/device_matching.hpp"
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
    seek_scan_ = false;  // the rider's or the plan's scan hears the sought device too
    emit(event::ScanStarted{});
}

Task<void> ManagerSession::handle_command(BleCommand command) {
    if (std::holds_alternative<command::StartScan>(command)) {
        if (!scanning_) co_await start_scan();
    } else if (std::holds_alternative<command::StopScan>(command)) {
        if (scanning_ && (co_await end_visible_scan()).ok()) {
            scanning_ = false;
            emit(event::ScanStopped{});
        }
    } else if (auto* trainer = std::get_if<command::ConnectTrainer>(&command)) {
        connect_command(Role::Trainer, std::move(trainer->id));
    } else if (auto* monitor = std::get_if<command::ConnectHeartRate>(&command)) {
        connect_command(Role::HeartRate, std::move(monitor->id));
    } else if (std::holds_alternative<command::DisconnectTrainer>(command)) {
        co_await disconnect_role(Role::Trainer);
    } else if (std::holds_alternative<command::DisconnectHeartRate>(command)) {
        co_await disconnect_role(Role::HeartRate);
    } else if (auto* reconnect = std::get_if<command::ReconnectSaved>(&command)) {
        if (!reconnect->plan.trainer && !reconnect->plan.heart_rate) co_return;
        plan_ = reconnect->plan;
        for (RoleLink* l : {&trainer_, &heart_rate_}) {
            l->reconnected = false;
            l->retry_at.reset();
        }
        plan_active_ = true;
        emit(event::ReconnectStarted{});
        co_await start_scan();
    } else {
        co_await trainer_command(command);
    }
}

Task<void> ManagerSession::trainer_command(const BleCommand& command) {
    // Kept even without a trainer: one that connects or comes back is brought to it.
    intent_.note(command);
    if (!trainer_.slot) co_return;
    // Write failures (a link dropping just now, say) are not reported.
    if (std::holds_alternative<command::RequestControl>(command)) {
        (void)co_await write_control_point(*trainer_.slot, encode_request_control());
    } else if (std::holds_alternative<command::StartOrResume>(command)) {
        (void)co_await write_control_point(*trainer_.slot, encode_start_or_resume());
    } else if (std::holds_alternative<command::Stop>(command)) {
        (void)co_await write_control_point(*trainer_.slot, encode_stop());
    } else if (auto* target = std::get_if<command::SetTargetPower>(&command)) {
        (void)co_await ftms_set_target_power(*trainer_.slot,
                                             clamp_power(target->watts, ranges_.power));
    } else if (auto* grade = std::get_if<command::SetGrade>(&command)) {
        (void)co_await write_control_point(
            *trainer_.slot,
            encode_set_indoor_bike_simulation(clamp_grade(grade->hundredths, ranges_.inclination)));
    }
}

Task<void> ManagerSession::regain_control(std::string id) {
    auto self = shared_from_this();
    if (!peripheral_matches(trainer_.slot, id)) co_return;
    if (last_regain_at_ && clock_->now() < *last_regain_at_ + kControlRegainPause) {
        // One regain at the end of the pause answers every report made during it.
        if (regain_waiting_) co_return;
        regain_waiting_ = true;
        co_await clock_->wait_until(*last_regain_at_ + kControlRegainPause);
        regain_waiting_ = false;
        if (ended_ || !peripheral_matches(trainer_.slot, id)) co_return;
    }
    last_regain_at_ = clock_->now();
    DeviceSlot trainer = trainer_.slot;
    (void)co_await write_control_points(*trainer, regain_writes(intent_, ranges_));
}

void ManagerSession::emit_status(Role role, ConnectionState state) const {
    if (role == Role::Trainer) {
        emit(event::TrainerStatus{state});
    } else {
        emit(event::HeartRateStatus{state});
    }
}

Task<void> ManagerSession::stop_scan_for_connect() {
    if (!scanning_) {
        // The rider's connect may have ended the role's own search.
        co_await end_seek_scan_if_idle();
        co_return;
    }
    (void)co_await end_visible_scan();
    scanning_ = false;
    emit(event::ScanStopped{});
}

Task<void> ManagerSession::disconnect_role(Role role) {
    RoleLink& l = link(role);
    // The rider's own choice: nothing brings the device back on its own after this.
    ++l.generation;
    l.keep_id.reset();
    l.queued_connect.reset();
    if (plan_active_) {
        (role == Role::Trainer ? plan_.trainer : plan_.heart_rate).reset();
        if (!plan_.trainer && !plan_.heart_rate) plan_active_ = false;
    }
    DeviceSlot taken = std::exchange(l.slot, nullptr);
    if (taken) (void)co_await taken->disconnect();
    emit_status(role, ConnectionState::Disconnected);
    co_await end_seek_scan_if_idle();
}

}  // namespace pelmora::devices
