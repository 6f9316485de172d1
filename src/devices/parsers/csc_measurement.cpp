/*
 * Locates the crank counters through the flags byte, because wheel data, when present, sits ahead
 * of them.
 */
#include "devices/parsers/csc_measurement.hpp"

namespace pelmora::devices {

std::optional<CrankSample> parse_csc_measurement(Bytes payload) {
    if (payload.empty()) return std::nullopt;
    const std::uint8_t f = payload[0];
    if ((f & 0x02) == 0) return std::nullopt;
    const std::size_t offset = (f & 0x01) ? 7 : 1;  // wheel data takes 6 bytes
    // With wheel data the payload must hold at least 11 bytes, without it 5.
    if (!has_bytes(payload, offset, 4)) return std::nullopt;
    return CrankSample{read_u16le(payload, offset), read_u16le(payload, offset + 2)};
}

}  // namespace pelmora::devices
