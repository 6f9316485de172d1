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
// otherwise Trainer for any trainer service; otherwise Unknown.
DeviceKind classify_device(const std::vector<central::Uuid>& advertised);

// By id when the saved id is set, else by name ignoring ASCII letter case; an entry with
// neither matches nothing.
bool device_matches(const core::SavedDevice& saved, const ScannedDevice& scanned);

}  // namespace pelmora::devices
