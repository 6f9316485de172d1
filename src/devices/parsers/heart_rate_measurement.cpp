/*
 * Decodes the heart rate in the width chosen by the lowest flag bit, then applies one plausibility
 * limit to both forms.
 */
#include "devices/parsers/heart_rate_measurement.hpp"

namespace pelmora::devices {

std::optional<std::uint16_t> parse_heart_rate(Bytes payload) {
    if (payload.empty()) return std::nullopt;
    std::uint16_t bpm = 0;
    if (payload[0] & 0x01) {
        if (!has_bytes(payload, 1, 2)) return std::nullopt;
        bpm = read_u16le(payload, 1);
    } else {
        if (!has_bytes(payload, 1, 1)) return std::nullopt;
        bpm = payload[1];
    }
    // Zero is dropped here, so callers never receive it as a reading.
    if (bpm < 1 || bpm > 250) return std::nullopt;
    return bpm;
}

}  // namespace pelmora::devices
