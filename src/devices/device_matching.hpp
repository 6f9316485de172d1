// Pure rules the device manager applies to discovered peripherals: the scan filter, the
// classification by advertised services, and whether a scanned device is a saved one.
// Any thread.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/uuid.hpp"

#include <vector>

namespace pelmora::devices {

// Fitness Machine, Cycling Power, Cycling Speed and Cadence, Heart Rate, in that order.
std::vector<central::Uuid> scan_filter_services();

// HeartRate when the Heart Rate service is advertised (even beside trainer services);
// otherwise Trainer for Fitness Machine, PowerMeter for Cycling Power, CadenceSensor for
// Cycling Speed and Cadence; otherwise Unknown.
DeviceKind classify_device(const std::vector<central::Uuid>& advertised);

// Every role an advertised service allows: Fitness Machine a trainer, Heart Rate a monitor,
// Cycling Power a power meter, Cycling Speed and Cadence a cadence sensor.
RoleSet advertised_roles(const std::vector<central::Uuid>& advertised);

// Whether a scanned device may be the saved device of `role` by what it advertises: one that
// advertises none of our services may be anything.
bool could_serve(DeviceRole role, const ScannedDevice& scanned);

// By id when the saved id is set, else by name ignoring ASCII letter case; an entry with
// neither matches nothing.
bool device_matches(const core::SavedDevice& saved, const ScannedDevice& scanned);

}  // namespace pelmora::devices
