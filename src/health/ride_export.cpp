/*
 * Builds the JSON workout document from a ride record and passes it to the bridge to be saved.
 * Availability is checked first, so no document is built when Health cannot be used. A status
 * other than 0 becomes the bridge's own message or a fixed fallback.
 */
#include "health/ride_export.hpp"

#include "core/local_date_time.hpp"
#include "core/rfc3339.hpp"
#include "health/healthkit_bridge.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pelmora::health {

std::string health_workout_export(const core::RideRecord& ride) {
    const core::SysNanos start = ride.started_at.instant;
    const core::SysNanos end =
        start + std::chrono::seconds(static_cast<std::int64_t>(ride.duration_secs));
    const auto iso = [](core::SysNanos at) {
        return core::format_rfc3339(core::to_local(at), core::ZeroOffsetForm::Numeric);
    };
    // 12.5 km gives 12500. The product is what gets tested below, because a huge finite distance
    // can overflow to infinity here, which JSON cannot express.
    const float distance_m = ride.distance_km * 1000.0f;

    // The ordered type keeps members as inserted; the plain one would sort them by name.
    nlohmann::ordered_json doc;
    doc["start_iso"] = iso(start);
    doc["end_iso"] = iso(end);
    doc["duration_secs"] = ride.duration_secs;
    if (std::isfinite(distance_m)) {
        doc["distance_m"] = static_cast<double>(distance_m);
    } else {
        doc["distance_m"] = nullptr;
    }
    doc["calories_kcal"] = ride.calories_kcal;
    doc["avg_power_w"] = ride.avg_power_w;
    doc["max_power_w"] = ride.max_power_w;
    doc["avg_hr_bpm"] = ride.avg_hr_bpm;
    doc["max_hr_bpm"] = ride.max_hr_bpm;
    doc["title"] = ride.title;
    doc["indoor"] = true;
    doc["ride_id"] = ride.id;
    // A title that is not UTF-8 gets replacement characters rather than failing the export.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> export_ride_to_health(const HealthKit& health,
                                                 const core::RideRecord& ride) {
    if (!health.is_available()) return std::string("Apple Health is not available on this Mac");
    const std::string document = health_workout_export(ride);
    // A NUL in the title was escaped by the dump, so it cannot end this C string early.
    const int32_t status = hk_save_workout_json(document.c_str());
    if (status == 0) return std::nullopt;
    if (status == -1) return last_error().value_or("HealthKit unavailable");
    return last_error().value_or("Failed to save workout to Apple Health");
}

}  // namespace pelmora::health
