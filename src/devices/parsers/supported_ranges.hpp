// The trainer's Supported Power Range (0x2AD8) and Supported Inclination Range (0x2AD5), read
// once at connect: the targets and grades it can hold. Pure; any thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::devices {

struct PowerRange {
    std::int16_t min_w = 0;
    std::int16_t max_w = 0;
    std::uint16_t step_w = 0;
    bool operator==(const PowerRange&) const = default;
};

// In hundredths of a percent, the unit of the simulation grade we write (the characteristic
// itself counts tenths).
struct InclinationRange {
    std::int16_t min_hundredths = 0;
    std::int16_t max_hundredths = 0;
    std::uint16_t step_hundredths = 0;
    bool operator==(const InclinationRange&) const = default;
};

// Minimum, maximum and increment, each 16-bit little-endian. Nothing for a payload shorter
// than six bytes or one whose minimum lies above its maximum.
std::optional<PowerRange> parse_supported_power_range(Bytes bytes);
std::optional<InclinationRange> parse_supported_inclination_range(Bytes bytes);

// `watts` moved into the range when there is one.
std::uint16_t clamp_power(std::uint16_t watts, const std::optional<PowerRange>& range);
std::int16_t clamp_grade(std::int16_t hundredths, const std::optional<InclinationRange>& range);

}  // namespace pelmora::devices
