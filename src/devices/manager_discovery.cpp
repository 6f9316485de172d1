#include "devices/device_matching.hpp"
#include "devices/manager_session.hpp"

namespace pelmora::devices {

bool peripheral_matches(const DeviceSlot& slot, const std::string& id) {
    return slot && slot->id() == id;
}

Task<std::string> ManagerSession::device_name(central::Peripheral& peripheral) {
    auto properties = co_await peripheral.properties();
    if (properties && properties->has_value() && (*properties)->local_name) {
        co_return *(*properties)->local_name;
    }
    co_return "Unknown Device";
}

Task<void> ManagerSession::handle_discovery(const std::string& id) {
    // Heard by our search for a dropped device (or just after it ended): nobody asked for a
    // list.
    const bool kept = trainer_.keep_id == id || heart_rate_.keep_id == id;
    const bool seek_only = !scanning_ && !plan_active_ && (seek_scan_ || kept);
    co_await resolve_sought(id);
    if (seek_only) co_return;
    auto peripheral = co_await adapter_->peripheral(id);
    if (!peripheral) co_return;
    auto properties = co_await (*peripheral)->properties();
    if (!properties || !properties->has_value()) co_return;
    const auto& props = **properties;

    const std::string device_id = (*peripheral)->id();
    ScannedDevice device{device_id, props.local_name.value_or("Unknown Device"),
                         kinds_.heard(device_id, props.services)};
    // Unknown: none of the services we scan for. Another program's scan makes BlueZ report
    // such devices too; they are listed only when a reconnect looks for exactly them.
    if (device.kind == DeviceKind::Unknown && !sought_by_plan(device, props.local_name.has_value()))
        co_return;
    emit(event::DeviceDiscovered{device});
    co_await try_reconnect_match(device);
}

bool ManagerSession::sought_by_plan(ScannedDevice device, bool named) const {
    if (!plan_active_) return false;
    // "Unknown Device" stands in for a missing name; only an advertised name may match.
    if (!named) device.name.clear();
    return (plan_.trainer && !trainer_.reconnected && device_matches(*plan_.trainer, device)) ||
           (plan_.heart_rate && !heart_rate_.reconnected &&
            device_matches(*plan_.heart_rate, device));
}

bool ManagerSession::may_reconnect(Role role) const {
    const RoleLink& l = link(role);
    return !l.attempting && (!l.retry_at || clock_->now() >= *l.retry_at);
}

Task<void> ManagerSession::try_reconnect_match(const ScannedDevice& device) {
    if (!plan_active_) co_return;
    // The attempts run beside the loop; each checks completion when it has connected.
    if (plan_.trainer && !trainer_.reconnected && device_matches(*plan_.trainer, device) &&
        device.kind != DeviceKind::HeartRate && may_reconnect(Role::Trainer)) {
        spawn_attempt(Role::Trainer, device.id, Attempt::Plan);
    }
    if (plan_.heart_rate && !heart_rate_.reconnected && device_matches(*plan_.heart_rate, device) &&
        device.kind != DeviceKind::Trainer && may_reconnect(Role::HeartRate)) {
        spawn_attempt(Role::HeartRate, device.id, Attempt::Plan);
    }
    co_await check_plan_complete();
}

Task<void> ManagerSession::check_plan_complete() {
    if (!plan_active_) co_return;
    const bool complete =
        (!plan_.trainer || trainer_.reconnected) && (!plan_.heart_rate || heart_rate_.reconnected);
    if (!complete) co_return;
    plan_active_ = false;
    if (scanning_) {
        (void)co_await end_visible_scan();
        scanning_ = false;
        emit(event::ScanStopped{});
    }
    emit(event::Status{"Saved devices connected"});
}

}  // namespace pelmora::devices
