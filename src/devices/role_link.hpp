// One device role in the running device manager: the connected device, the connection work
// under way, and what is needed to get the device back when its link drops (the reconnect
// schedule and the search for a device the adapter forgot). Device thread only.
#pragma once

#include "core/clock.hpp"
#include "devices/central/central.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::devices {

// A connected device of one role.
using DeviceSlot = central::PeripheralPtr;

// `generation` moves on whenever the rider's command makes earlier work for the role
// obsolete; an attempt or a reconnect loop of an older generation drops what it finds.
struct RoleLink {
    DeviceSlot slot;
    // The device to get back when its link drops; the rider's Disconnect clears it.
    std::optional<std::string> keep_id;
    bool attempting = false;
    std::uint64_t generation = 0;
    // The rider's connect, waiting for the attempt that runs to end.
    std::optional<std::string> queued_connect;
    // The plan's entry for the role has been connected.
    bool reconnected = false;
    // The plan's entry failed: not tried again before then.
    std::optional<core::MonotonicClock::time_point> retry_at;
    // The reconnect of this generation waits to hear the device again: the adapter forgot
    // it (BlueZ removes a device that went out of reach).
    std::optional<std::uint64_t> seeking;

    // The rider's own connect or disconnect: no reconnect of the role goes on after it.
    void rider_took_over() {
        ++generation;
        keep_id.reset();
    }
    bool holds(const std::string& id) const { return slot && slot->id() == id; }
};

// True when the slot holds a peripheral whose identifier is `id`.
inline bool peripheral_matches(const DeviceSlot& slot, const std::string& id) {
    return slot && slot->id() == id;
}

}  // namespace pelmora::devices
