#include "devices/device_matching.hpp"
#include "devices/running_manager.hpp"

namespace pelmora::devices {

Task<std::string> RunningManager::device_name(central::Peripheral& peripheral) {
    auto properties = co_await peripheral.properties();
    if (properties && properties->has_value() && (*properties)->local_name) {
        co_return *(*properties)->local_name;
    }
    co_return "Unknown Device";
}

Task<void> RunningManager::handle_discovery(const std::string& id) {
    // Heard by our search for a dropped device (or just after it ended): nobody asked for a
    // list.
    bool kept = false;
    for (const RoleLink& l : links_) kept = kept || l.keep_id == id;
    const bool seek_only = !scans_.visible() && !plan_active_ && (scans_.seeking() || kept);
    co_await resolve_sought(id);
    if (seek_only) co_return;
    auto peripheral = co_await adapter_->peripheral(id);
    if (!peripheral) co_return;
    auto properties = co_await (*peripheral)->properties();
    if (!properties || !properties->has_value()) co_return;
    const auto& props = **properties;

    const std::string device_id = (*peripheral)->id();
    ScannedDevice device{device_id, props.local_name.value_or("Unknown Device"),
                         kinds_.heard(device_id, props.services),
                         kinds_.roles(device_id, props.services)};
    // Unknown: none of the services we scan for. Another program's scan makes BlueZ report
    // such devices too; they are listed only when a reconnect looks for exactly them.
    if (device.kind == DeviceKind::Unknown && !sought_by_plan(device, props.local_name.has_value()))
        co_return;
    emit(event::DeviceDiscovered{device});
    co_await try_reconnect_match(device);
}

bool RunningManager::sought_by_plan(ScannedDevice device, bool named) const {
    if (!plan_active_) return false;
    // "Unknown Device" stands in for a missing name; only an advertised name may match.
    if (!named) device.name.clear();
    for (Role role : kDeviceRoles) {
        const auto& entry = plan_[role];
        if (entry && !link(role).reconnected && device_matches(*entry, device)) return true;
    }
    return false;
}

bool RunningManager::may_reconnect(Role role) const {
    const RoleLink& l = link(role);
    return !l.attempting && (!l.retry_at || clock_->now() >= *l.retry_at);
}

Task<void> RunningManager::try_reconnect_match(const ScannedDevice& device) {
    if (!plan_active_) co_return;
    // The attempts run beside the loop; each checks completion when it has connected.
    for (Role role : kDeviceRoles) {
        const auto& entry = plan_[role];
        if (entry && !link(role).reconnected && device_matches(*entry, device) &&
            could_serve(role, device) && may_reconnect(role)) {
            spawn_attempt(role, device.id, Attempt::Plan);
        }
    }
    co_await check_plan_complete();
}

Task<void> RunningManager::check_plan_complete() {
    if (!plan_active_) co_return;
    for (Role role : kDeviceRoles) {
        if (plan_[role] && !link(role).reconnected) co_return;
    }
    plan_active_ = false;
    const bool seeking = seeking_any();
    (void)co_await scans_.stop_visible_scan(seeking);
    emit(event::Status{"Saved devices connected"});
}

}  // namespace pelmora::devices
