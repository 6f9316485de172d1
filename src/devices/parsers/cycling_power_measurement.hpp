// The Cycling Power Measurement notification (0x2A63): instantaneous power and the crank
// revolution data, nothing else. Pure; any thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"
#include "devices/parsers/crank_cadence.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::devices {

struct CyclingPowerMeasurement {
    std::optional<std::uint16_t> power_w;  // present only when plausible (at most 3000 W)
    std::optional<CrankSample> crank;

    bool operator==(const CyclingPowerMeasurement&) const = default;
};

// Nothing for a payload shorter than 4 bytes.
std::optional<CyclingPowerMeasurement> parse_cycling_power(Bytes payload);

}  // namespace pelmora::devices
