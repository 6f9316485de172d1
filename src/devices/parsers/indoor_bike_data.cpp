#include "devices/parsers/indoor_bike_data.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::devices {

IndoorBikeData parse_indoor_bike(Bytes payload) {
    IndoorBikeData data;
    if (payload.size() < 2) return data;
    // Only the low flags byte matters: every field we read is governed by it.
    const std::uint8_t f = payload[0];
    const bool speed_present = (f & 0x01) == 0;  // "More Data" bit: inverted sense

    if (speed_present && has_bytes(payload, 2, 2)) {
        const float speed = static_cast<float>(read_u16le(payload, 2)) / 100.0f;
        if (speed <= kMaxSpeedKmh) data.speed_kmh = speed;
    }
    std::size_t p = 2;
    if (speed_present) p += 2;
    if (f & 0x02) p += 2;  // average speed, skipped

    if (f & 0x04) {
        if (has_bytes(payload, p, 2)) {
            const double rpm = std::round(read_u16le(payload, p) * 0.5);
            const auto cadence = static_cast<std::uint16_t>(std::min(rpm, 65535.0));
            if (cadence <= kMaxCadenceRpm) data.cadence_rpm = cadence;
        }
        p += 2;
    }
    if (f & 0x08) p += 2;  // average cadence, skipped

    if (f & 0x10) {
        if (has_bytes(payload, p, 3)) data.distance_m = read_u24le(payload, p);
        // The position moves on even when the field was cut short, so nothing after it is read
        // from the wrong place.
        p += 3;
    }
    if (f & 0x20) p += 2;  // resistance level, skipped

    if ((f & 0x40) && has_bytes(payload, p, 2)) {
        // Negative powers read as 32768 and above and fall out with the limit.
        const std::uint16_t power = read_u16le(payload, p);
        if (power <= kMaxPowerW) data.power_w = power;
    }
    return data;
}

}  // namespace pelmora::devices
