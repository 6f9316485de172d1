#include "core/hr_zones.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace pelmora::core {
namespace {

constexpr std::array<std::string_view, kZoneCount> kNames = {"Recovery", "Endurance", "Tempo",
                                                             "Threshold", "VO2 Max"};
// The band edges in tenths of the maximum. Kept as whole numbers because binary fractions miss
// exact halves: 165 × 0.7 comes out as 115.4999…, which would round to 115 instead of 116.
constexpr std::array<std::uint32_t, kZoneCount + 1> kBoundTenths = {5, 6, 7, 8, 9, 10};

// max_bpm × tenths / 10, halves rounded up (away from zero, all values being positive),
// capped at 65535.
std::uint32_t bound_bpm(std::uint16_t max_bpm, std::uint32_t tenths) {
    return std::min<std::uint32_t>((max_bpm * tenths + 5) / 10, 65535);
}

}  // namespace

std::string_view hr_zone_name(int zone) {
    return kNames[static_cast<std::size_t>(std::clamp(zone, 1, kZoneCount) - 1)];
}

int hr_zone_of_ratio(float r) {
    if (r < 0.6f) return 1;
    if (r < 0.7f) return 2;
    if (r < 0.8f) return 3;
    if (r < 0.9f) return 4;
    return 5;
}

std::optional<int> hr_zone_of(std::uint16_t bpm, std::uint16_t max_bpm) {
    if (bpm == 0 || max_bpm == 0) return std::nullopt;
    return hr_zone_of_ratio(static_cast<float>(bpm) / static_cast<float>(max_bpm));
}

ZoneRange hr_zone_range(int zone, std::uint16_t max_bpm) {
    const auto i = static_cast<std::size_t>(std::clamp(zone, 1, kZoneCount) - 1);
    const std::uint32_t low = bound_bpm(max_bpm, kBoundTenths[i]);
    const std::uint32_t high =
        std::min<std::uint32_t>(std::max(bound_bpm(max_bpm, kBoundTenths[i + 1]), low + 1), 65535);
    return {low, high};
}

std::string hr_zone_range_text(int zone, std::uint16_t max_bpm) {
    const ZoneRange r = hr_zone_range(zone, max_bpm);
    return fmt::format("{}\u2013{} bpm", r.low, r.high);
}

}  // namespace pelmora::core
