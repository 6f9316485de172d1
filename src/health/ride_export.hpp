// Saving a finished ride to Apple Health. Main thread; blocks while Health answers.
#pragma once

#include "core/ride_record.hpp"

#include <optional>
#include <string>

namespace pelmora::health {

// Nothing on success, else the message to show. Without Health on this machine (always on
// Linux) it fails with "Apple Health is not available on this Mac" and saves nothing.
std::optional<std::string> export_ride_to_health(const core::RideRecord& ride);

}  // namespace pelmora::health
