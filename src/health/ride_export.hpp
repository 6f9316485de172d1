// Saving a finished ride to Apple Health as a cycling workout. Main thread; blocks while
// Health answers.
#pragma once

#include "core/ride_record.hpp"
#include "health/platform.hpp"

#include <optional>
#include <string>

namespace pelmora::health {

// The workout document for a ride, compact, members in their fixed order: start and end in
// the local time zone with the offset in force at each instant (end = start + riding time),
// distance in metres computed in 32-bit float (null when not finite), every control character
// of the title escaped.
std::string health_workout_export(const core::RideRecord& ride);

// Nothing on success, else the message to show.
std::optional<std::string> export_ride_to_health(const HealthKit& health,
                                                 const core::RideRecord& ride);

}  // namespace pelmora::health
