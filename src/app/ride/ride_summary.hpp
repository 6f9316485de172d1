// What the rider is shown when a ride ends: its figures as stored, or that it was too short to
// keep. Plain value; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::app {

struct RideSummary {
    bool kept = false;  // false: under the keeping threshold, nothing stored
    std::string ride_id;
    std::string title;
    std::uint64_t duration_secs = 0;
    float distance_km = 0;
    std::uint16_t avg_power_w = 0;
    std::optional<float> normalized_power_w;
    std::optional<float> training_stress;
    std::uint32_t energy_kj = 0;
    std::uint16_t avg_hr_bpm = 0;  // 0 without heart rate
};

}  // namespace pelmora::app
