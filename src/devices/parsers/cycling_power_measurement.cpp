/*
 * Takes power from its fixed place and finds the crank counters by adding up the optional fields
 * flagged ahead of them. Either value can be missing without affecting the other.
 */
#include "devices/parsers/cycling_power_measurement.hpp"

#include "devices/parsers/indoor_bike_data.hpp"

namespace pelmora::devices {

std::optional<CyclingPowerMeasurement> parse_cycling_power(Bytes payload) {
    if (payload.size() < 4) return std::nullopt;
    CyclingPowerMeasurement m;
    const std::uint16_t power = read_u16le(payload, 2);
    // A negative power reads as 32768 or more and fails this limit.
    if (power <= kMaxPowerW) m.power_w = power;

    const std::uint8_t f = payload[0];
    // Flags 0x31 put the crank data at 4 + 1 + 6 = 11, so 15 bytes are needed.
    if (f & 0x20) {
        std::size_t offset = 4;
        if (f & 0x01) offset += 1;  // pedal power balance
        if (f & 0x04) offset += 2;  // accumulated torque
        if (f & 0x10) offset += 6;  // wheel revolutions and event time
        if (has_bytes(payload, offset, 4)) {
            m.crank = CrankSample{read_u16le(payload, offset), read_u16le(payload, offset + 2)};
        }
    }
    return m;
}

}  // namespace pelmora::devices
