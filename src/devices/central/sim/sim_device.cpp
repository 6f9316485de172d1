/*
 * Keeps the link state of one simulated peripheral and answers each operation at once with a
 * result. A link must be made before services can be discovered, and they must be discovered
 * before characteristics() lists anything; end_link() undoes both and clears the subscriptions.
 * Notification streams are held weakly, so their readers own them.
 */
#include "devices/central/sim/sim_device.hpp"

#include <algorithm>

namespace pelmora::devices::central::sim {

namespace {
const char* const kNotConnected = "Not connected";
}

Done SimDevice::connect() {
    if (faults.refuse_connection) return Failure{*faults.refuse_connection};
    if (out_of_range) return Failure{"Device unreachable"};
    connected_ = true;
    if (on_connected) on_connected();
    return done();
}

Done SimDevice::discover_services() {
    if (!connected_) return Failure{kNotConnected};
    if (faults.discovery_error) return Failure{*faults.discovery_error};
    resolved_ = true;
    return done();
}

std::vector<Characteristic> SimDevice::characteristics() const {
    return resolved_ ? info_.characteristics : std::vector<Characteristic>{};
}

Done SimDevice::subscribe(const Uuid& uuid) {
    if (!connected_) return Failure{kNotConnected};
    // With no fault set the optional is empty and equals no UUID, so the subscription goes
    // through.
    if (faults.subscribe_fails == uuid) return Failure{"Notify not permitted"};
    subscribed_.insert(uuid);
    return done();
}

Result<std::vector<std::uint8_t>> SimDevice::read(const Uuid& uuid) const {
    if (!connected_) return Failure{kNotConnected};
    const auto it = read_values.find(uuid);
    if (it == read_values.end()) return Failure{"Read not permitted"};
    return it->second;
}

Done SimDevice::write(const Uuid& uuid, std::vector<std::uint8_t> bytes) {
    if (!connected_) return Failure{kNotConnected};
    if (faults.write_error) return Failure{*faults.write_error};
    // Recorded before the handler runs, so writes() already includes the message it reacts to; the
    // record outlives the link.
    writes_.push_back({uuid, bytes});
    if (on_write) on_write(uuid, writes_.back().bytes);
    return done();
}

Result<Stream<Notification>> SimDevice::open_notifications(asio::any_io_executor executor) {
    if (faults.notifications_error) return Failure{*faults.notifications_error};
    auto stream = AsyncQueue<Notification>::create(std::move(executor));
    if (connected_) {
        streams_.push_back(stream);
    } else {
        // This stream is not stored, so no later end_link() would close it; closing it here keeps
        // its reader from waiting for ever.
        stream->close();
    }
    return stream;
}

void SimDevice::end_link() {
    connected_ = false;
    resolved_ = false;
    subscribed_.clear();
    for (auto& weak : streams_) {
        if (auto stream = weak.lock()) stream->close();
    }
    streams_.clear();
}

void SimDevice::notify(const Uuid& uuid, std::vector<std::uint8_t> value) {
    if (!connected_ || !subscribed_.contains(uuid)) return;
    // Streams whose readers have gone are dropped here, so that they do not pile up during a long
    // link.
    std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
    for (auto& weak : streams_) {
        if (auto stream = weak.lock()) stream->push(Notification{uuid, value});
    }
}

}  // namespace pelmora::devices::central::sim
