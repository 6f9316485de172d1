// The CSC Measurement notification (0x2A5B): only the crank revolution data is read; wheel
// data is skipped and no speed is derived. Pure; any thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"
#include "devices/parsers/crank_cadence.hpp"

#include <optional>

namespace pelmora::devices {

// The crank sample, or nothing when the payload carries none (or is too short for it).
std::optional<CrankSample> parse_csc_measurement(Bytes payload);

}  // namespace pelmora::devices
