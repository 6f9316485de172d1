#include "health/ride_export.hpp"

#include "health/platform.hpp"

namespace pelmora::health {

std::optional<std::string> export_ride_to_health(const core::RideRecord&) {
    if (!HealthKit::is_available()) return std::string("Apple Health is not available on this Mac");
    // This build carries no HealthKit store, so availability above never lets a ride through.
    return std::string("Apple Health is not available on this Mac");
}

}  // namespace pelmora::health
