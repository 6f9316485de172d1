// The FTMS Indoor Bike Data notification (0x2AD2): the subset the trainer link reads, with
// the program's plausibility limits. Pure; any thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::devices {

struct IndoorBikeData {
    std::optional<float> speed_kmh;
    std::optional<std::uint16_t> cadence_rpm;
    std::optional<std::uint32_t> distance_m;  // 24-bit on the wire
    std::optional<std::uint16_t> power_w;

    bool operator==(const IndoorBikeData&) const = default;
};

inline constexpr float kMaxSpeedKmh = 120.0f;
inline constexpr std::uint16_t kMaxCadenceRpm = 250;
inline constexpr std::uint16_t kMaxPowerW = 3000;

// Accepts any payload; fields that are absent, cut short or implausible come back empty.
IndoorBikeData parse_indoor_bike(Bytes payload);

}  // namespace pelmora::devices
