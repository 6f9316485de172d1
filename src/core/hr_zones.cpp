#include "core/hr_zones.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace pelmora::core {
namespace {

constexpr std::array<std::string_view, kZoneCount> kNames = {"Recovery", "Endurance", "Tempo",
                                                             "Threshold", "VO2 Max"};
constexpr std::array<double, kZoneCount + 1> kBounds = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0};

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
    auto round_capped = [](double v) {
        return static_cast<std::uint32_t>(std::min(std::round(v), 65535.0));
    };
    const std::uint32_t low = round_capped(max_bpm * kBounds[i]);
    const std::uint32_t high =
        std::min<std::uint32_t>(std::max(round_capped(max_bpm * kBounds[i + 1]), low + 1), 65535);
    return {low, high};
}

std::string hr_zone_range_text(int zone, std::uint16_t max_bpm) {
    const ZoneRange r = hr_zone_range(zone, max_bpm);
    return fmt::format("{}\u2013{} bpm", r.low, r.high);
}

}  // namespace pelmora::core
