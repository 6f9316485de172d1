#include "health/ride_export.hpp"

namespace pelmora::health {

std::optional<std::string> export_ride_to_health(const core::RideRecord&) {
    // This build carries no HealthKit store: no ride gets through.
    return std::string("Apple Health is not available on this Mac");
}

}  // namespace pelmora::health
