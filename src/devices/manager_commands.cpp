/*
 * Carries out the commands that the manager loop takes from its queue. A connect is only started
 * here and runs on as its own task, while the other commands are awaited before the loop goes on.
 * Trainer commands are first noted in `intent_`, which later also supplies the writes that win
 * back lost control. Attempts run beside these steps, so state read before a `co_await` may have
 * changed after it.
 */
#include "core/overloaded.hpp"
#include "devices/device_matching.hpp"
#include "devices/parsers/control_point.hpp"
#include "devices/running_manager.hpp"
#include "devices/trainer_link.hpp"

#include <utility>

namespace pelmora::devices {

Task<void> RunningManager::handle_command(BleCommand command) {
    std::optional<std::pair<Role, std::string>> connect;
    std::optional<Role> disconnect;
    bool for_trainer = false;
    // The visitor's lambdas are not coroutines and cannot await, so they only note the choice and
    // the branches below act on it. A command type without its own lambda falls to the last one
    // and is treated as a trainer command.
    std::visit(core::Overloaded{
                   [&](const command::Connect& c) {
                       connect = {c.role, c.id};
                   },
                   [&](const command::Disconnect& c) { disconnect = c.role; },
                   [&](const command::StartScan&) {},
                   [&](const command::StopScan&) {},
                   [&](const command::ReconnectSaved&) {},
                   [&](const auto&) { for_trainer = true; },
               },
               command);
    if (connect) {
        connect_command(connect->first, std::move(connect->second));
    } else if (disconnect) {
        co_await disconnect_role(*disconnect);
    } else if (for_trainer) {
        co_await trainer_command(command);
    } else if (std::holds_alternative<command::StartScan>(command)) {
        if (!scans_.visible()) co_await scans_.start_visible_scan();
    } else if (std::holds_alternative<command::StopScan>(command)) {
        const bool seeking = seeking_any();
        (void)co_await scans_.stop_visible_scan(seeking, true);
    } else if (auto* reconnect = std::get_if<command::ReconnectSaved>(&command)) {
        // An empty plan leaves one already running untouched and starts no scan.
        if (reconnect->plan.empty()) co_return;
        start_plan(reconnect->plan);
        emit(event::ReconnectStarted{});
        co_await scans_.start_visible_scan();
    }
}

void RunningManager::start_plan(const ReconnectPlan& plan) {
    plan_ = plan;
    // Marks of an earlier plan must not carry over: a role still marked reconnected would count as
    // done before its device was found.
    for (RoleLink& l : links_) {
        l.reconnected = false;
        l.retry_at.reset();
    }
    plan_active_ = true;
}

Task<void> RunningManager::trainer_command(const BleCommand& command) {
    // Kept even without a trainer: one that connects or comes back is brought to it.
    intent_.note(command);
    if (!trainer().slot) co_return;
    // Write failures (a link dropping just now, say) are not reported.
    if (auto bytes = trainer_write(command, ranges_)) {
        // This copy keeps the peripheral through the write, even if the link drops and the slot is
        // emptied meanwhile.
        DeviceSlot held = trainer().slot;
        (void)co_await write_control_point(*held, std::move(*bytes));
    }
}

Task<void> RunningManager::regain_control(std::string id) {
    auto self = shared_from_this();
    if (!trainer().holds(id)) co_return;
    // Example: after a regain at time t, a report halfway through the pause waits until its end,
    // and a second one during that wait returns at once.
    if (last_regain_at_ && clock_->now() < *last_regain_at_ + kControlRegainPause) {
        // One regain at the end of the pause answers every report made during it.
        if (regain_waiting_) co_return;
        regain_waiting_ = true;
        co_await clock_->wait_until(*last_regain_at_ + kControlRegainPause);
        regain_waiting_ = false;
        if (ended_ || !trainer().holds(id)) co_return;
    }
    // Taken before the write, so reports that come in while it is under way already fall into the
    // new pause.
    last_regain_at_ = clock_->now();
    DeviceSlot held = trainer().slot;
    (void)co_await write_control_points(*held, regain_writes(intent_, ranges_));
}

void RunningManager::emit_status(Role role, ConnectionState state) const {
    emit(event::RoleStatus{role, state});
}

Task<void> RunningManager::stop_scan_for_connect() {
    const bool seeking = seeking_any();
    const bool stopped = co_await scans_.stop_visible_scan(seeking);
    // The rider's connect may also have ended the role's own search.
    if (!stopped) co_await end_seek_scan_if_idle();
}

Task<void> RunningManager::disconnect_role(Role role) {
    RoleLink& l = link(role);
    // The rider's own choice: nothing brings the device back on its own after this.
    l.rider_took_over();
    l.queued_connect.reset();
    if (plan_active_) {
        plan_[role].reset();
        if (plan_.empty()) plan_active_ = false;
    }
    // The slot is emptied before the disconnect is awaited; `handle_disconnection` then finds no
    // role holding the device and starts no reconnect.
    DeviceSlot taken = std::exchange(l.slot, nullptr);
    if (taken) (void)co_await taken->disconnect();
    // Sent even when no device was held, because an attempt made obsolete ends without a status of
    // its own.
    emit_status(role, ConnectionState::Disconnected);
    co_await end_seek_scan_if_idle();
}

}  // namespace pelmora::devices
