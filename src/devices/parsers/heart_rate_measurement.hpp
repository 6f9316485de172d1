// The Heart Rate Measurement notification (0x2A37): the 8- or 16-bit heart rate value only.
// Pure; any thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::devices {

// Beats per minute in 1 to 250; nothing for a short payload, no skin contact (0) or a
// value above 250.
std::optional<std::uint16_t> parse_heart_rate(Bytes payload);

}  // namespace pelmora::devices
