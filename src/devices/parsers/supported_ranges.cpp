/*
 * Decodes the trainer's power and inclination limits and fits requested targets into them. The
 * parsers refuse reversed ranges, which the clamping functions rely on; without a range, a target
 * passes through unchanged.
 */
#include "devices/parsers/supported_ranges.hpp"

#include <algorithm>

namespace pelmora::devices {

namespace {
std::int16_t read_s16le(Bytes bytes, std::size_t offset) {
    return static_cast<std::int16_t>(read_u16le(bytes, offset));
}

std::int16_t tenths_to_hundredths(std::int16_t tenths) {
    // The product is computed as int, so it cannot overflow before the clamp: 4000 tenths becomes
    // 40000 and is held at 32767.
    return static_cast<std::int16_t>(std::clamp(tenths * 10, -32768, 32767));
}
}  // namespace

std::optional<PowerRange> parse_supported_power_range(Bytes bytes) {
    if (!has_bytes(bytes, 0, 6)) return std::nullopt;
    PowerRange r{read_s16le(bytes, 0), read_s16le(bytes, 2), read_u16le(bytes, 4)};
    if (r.min_w > r.max_w) return std::nullopt;
    return r;
}

std::optional<InclinationRange> parse_supported_inclination_range(Bytes bytes) {
    if (!has_bytes(bytes, 0, 6)) return std::nullopt;
    const std::int16_t min = read_s16le(bytes, 0), max = read_s16le(bytes, 2);
    if (min > max) return std::nullopt;
    return InclinationRange{tenths_to_hundredths(min), tenths_to_hundredths(max),
                            static_cast<std::uint16_t>(std::min(read_u16le(bytes, 4) * 10, 65535))};
}

std::uint16_t clamp_power(std::uint16_t watts, const std::optional<PowerRange>& range) {
    if (!range) return watts;
    // Targets are unsigned, so a negative minimum counts as 0. The maximum is then raised to at
    // least that, since std::clamp needs ordered bounds: -100 to -50 W turns every target into 0.
    const int low = std::max<int>(range->min_w, 0);
    const int high = std::max<int>(range->max_w, low);
    return static_cast<std::uint16_t>(std::clamp<int>(watts, low, high));
}

std::int16_t clamp_grade(std::int16_t hundredths, const std::optional<InclinationRange>& range) {
    if (!range) return hundredths;
    // Needs minimum not above maximum; the conversion to hundredths preserves the order checked by
    // the parser.
    return std::clamp(hundredths, range->min_hundredths, range->max_hundredths);
}

}  // namespace pelmora::devices
