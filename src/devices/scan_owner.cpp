#include "devices/scan_owner.hpp"

#include "core/logging.hpp"
#include "devices/device_matching.hpp"

namespace pelmora::devices {

namespace {
constexpr std::string_view kTarget = "pelmora::devices::ble_manager";
}  // namespace

Task<void> ScanOwner::start_visible_scan() {
    auto started = co_await adapter_->start_scan(scan_filter_services());
    if (!started) {
        events_.send(event::Error{started.error()});
        co_return;
    }
    visible_ = true;
    seek_ = false;  // the rider's or the plan's scan hears the sought device too
    events_.send(event::ScanStarted{});
}

Task<bool> ScanOwner::stop_visible_scan(bool seeking, bool must_succeed) {
    if (!visible_) co_return false;
    if (seeking) {
        // The radio keeps scanning for the dropped device, now as our own search.
        seek_ = true;
    } else {
        auto stopped = co_await adapter_->stop_scan();
        if (!stopped && must_succeed) co_return false;
    }
    visible_ = false;
    events_.send(event::ScanStopped{});
    co_return true;
}

Task<void> ScanOwner::start_seek_scan() {
    if (visible_ || seek_) co_return;
    // Marked before the call, so that another role's search does not start a second one.
    seek_ = true;
    auto started = co_await adapter_->start_scan(scan_filter_services());
    if (!started) {
        seek_ = false;
        // The next turn of the reconnect schedule tries again.
        logging::info(kTarget, "Scanning for a dropped device failed: {}", started.error());
    }
}

Task<void> ScanOwner::end_seek_scan_if_idle(bool seeking) {
    if (!seek_ || seeking) co_return;
    seek_ = false;
    if (visible_) co_return;  // the rider's scan took over and goes on
    (void)co_await adapter_->stop_scan();
}

}  // namespace pelmora::devices
