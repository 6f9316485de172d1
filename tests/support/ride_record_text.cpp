/*
 * Joins fixed JSON pieces around the id and two fragments; these go in verbatim, without escaping,
 * so each fragment must bring its own quotes and commas to fit where it lands.
 */
#include "support/ride_record_text.hpp"

namespace pelmora::testing {

std::string ride_record_text(const std::string& id, const std::string& owner_keys,
                             const std::string& tail) {
    return R"({"id": ")" + id + "\", " + owner_keys +
           R"("started_at": "2025-03-14T07:00:00Z", "title": "T", "kind": "FreeRide",
           "duration_secs": 60, "distance_km": 1, "elevation_m": 0, "avg_power_w": 100,
           "max_power_w": 120, "avg_hr_bpm": 0, "max_hr_bpm": 0, "avg_cadence_rpm": 0,
           "calories_kcal": 6)" +
           tail + R"(, "energy_kj": 6})";
}

}  // namespace pelmora::testing
