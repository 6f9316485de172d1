// The five heart-rate zones, as fractions of a rider's effective maximum heart rate. The
// coach, the companion payload and the ride screen all place a heart rate by these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::core {

inline constexpr int kZoneCount = 5;

// "Recovery", "Endurance", "Tempo", "Threshold", "VO2 Max" for zones 1 to 5.
std::string_view hr_zone_name(int zone);

// The zone (1-5) of heart rate `bpm` for maximum `max_bpm`; none for 0 (no reading) or
// an unknown maximum.
std::optional<int> hr_zone_of(std::uint16_t bpm, std::uint16_t max_bpm);

// The zone of a ratio heart rate / maximum.
int hr_zone_of_ratio(float ratio);

// A zone's band in beats per minute: round(M × lower), round(M × upper) but at least
// low + 1, both capped at 65535.
struct ZoneRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};
ZoneRange hr_zone_range(int zone, std::uint16_t max_bpm);

// "{low}–{high} bpm" with an en dash.
std::string hr_zone_range_text(int zone, std::uint16_t max_bpm);

}  // namespace pelmora::core
