// Getting back a dropped device that the adapter no longer knows. BlueZ removes the object
// of a device that went out of reach, and a device it has no object for cannot be connected:
// we scan until it is heard again, then stop the scan we started and connect.
#include "devices/device_matching.hpp"
#include "devices/running_manager.hpp"

namespace pelmora::devices {

bool RunningManager::seeks(Role role) const {
    const RoleLink& l = link(role);
    return !ended_ && !l.slot && l.keep_id && l.seeking == l.generation;
}

Task<bool> RunningManager::adapter_knows(const std::string& id) {
    auto peripheral = co_await adapter_->peripheral(id);
    co_return peripheral.ok();
}

bool RunningManager::seeking_any() const {
    for (Role role : kDeviceRoles) {
        if (seeks(role)) return true;
    }
    return false;
}

Task<void> RunningManager::seek(Role role, std::uint64_t generation) {
    link(role).seeking = generation;
    co_await scans_.start_seek_scan();
    // Nobody may need it any more by the time it has started.
    co_await end_seek_scan_if_idle();
}

Task<void> RunningManager::resolve_sought(const std::string& id) {
    bool found = false;
    for (Role role : kDeviceRoles) {
        RoleLink& l = link(role);
        if (!seeks(role) || *l.keep_id != id) continue;
        l.seeking.reset();
        found = true;
        spawn_attempt(role, id, Attempt::Reconnect);
    }
    if (found) co_await end_seek_scan_if_idle();
}

Task<void> RunningManager::end_seek_scan_if_idle() {
    const bool seeking = seeking_any();
    co_await scans_.end_seek_scan_if_idle(seeking);
}

}  // namespace pelmora::devices
