// Getting back a dropped device that the adapter no longer knows. BlueZ removes the object
// of a device that went out of reach, and a device it has no object for cannot be connected:
// we scan until it is heard again, then stop the scan we started and connect.
#include "core/logging.hpp"
#include "devices/device_matching.hpp"
#include "devices/manager_session.hpp"

namespace pelmora::devices {

namespace {
constexpr std::string_view kTarget = "pelmora::devices::ble_manager";
}  // namespace

bool ManagerSession::seeks(Role role) const {
    const RoleLink& l = link(role);
    return !ended_ && !l.slot && l.keep_id && l.seeking == l.generation;
}

Task<bool> ManagerSession::adapter_knows(const std::string& id) {
    auto peripheral = co_await adapter_->peripheral(id);
    co_return peripheral.ok();
}

Task<void> ManagerSession::seek(Role role, std::uint64_t generation) {
    link(role).seeking = generation;
    if (scanning_ || seek_scan_) co_return;
    // Marked before the call, so that the other role's search does not start a second one.
    seek_scan_ = true;
    auto started = co_await adapter_->start_scan(scan_filter_services());
    if (!started) {
        seek_scan_ = false;
        // The next turn of the schedule tries again.
        logging::info(kTarget, "Scanning for a dropped device failed: {}", started.error());
        co_return;
    }
    // Nobody needed it any more by the time it had started.
    co_await end_seek_scan_if_idle();
}

Task<void> ManagerSession::resolve_sought(const std::string& id) {
    bool found = false;
    for (Role role : {Role::Trainer, Role::HeartRate}) {
        RoleLink& l = link(role);
        if (!seeks(role) || *l.keep_id != id) continue;
        l.seeking.reset();
        found = true;
        spawn_attempt(role, id, Attempt::Reconnect);
    }
    if (found) co_await end_seek_scan_if_idle();
}

Task<void> ManagerSession::end_seek_scan_if_idle() {
    if (!seek_scan_ || seeking_any()) co_return;
    seek_scan_ = false;
    if (scanning_) co_return;  // the rider's scan took over and goes on
    (void)co_await adapter_->stop_scan();
}

Task<central::Done> ManagerSession::end_visible_scan() {
    if (seeking_any()) {
        seek_scan_ = true;
        co_return central::done();
    }
    co_return co_await adapter_->stop_scan();
}

}  // namespace pelmora::devices
