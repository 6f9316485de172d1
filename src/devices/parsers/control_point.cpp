/*
 * Builds the byte messages written to the trainer's control point and splits its answers into
 * fields. Each encoder returns a complete message, op code first and parameters after it, with
 * 16-bit values low byte first. No state is kept, so matching an answer to its request through the
 * returned op code is left to the caller.
 */
#include "devices/parsers/control_point.hpp"

namespace pelmora::devices {

namespace {
constexpr std::uint8_t kOpRequestControl = 0x00;
constexpr std::uint8_t kOpStartOrResume = 0x07;
constexpr std::uint8_t kOpStopOrPause = 0x08;
constexpr std::uint8_t kParamStop = 0x01;
constexpr std::uint8_t kResponseCode = 0x80;
// Resolutions 0.0001 and 0.01 kg/m: 0.004 and 0.51 kg/m.
constexpr std::uint8_t kRollingResistance = 40;
constexpr std::uint8_t kWindResistance = 51;
}  // namespace

std::vector<std::uint8_t> encode_request_control() {
    return {kOpRequestControl};
}

std::vector<std::uint8_t> encode_start_or_resume() {
    return {kOpStartOrResume};
}

std::vector<std::uint8_t> encode_stop() {
    return {kOpStopOrPause, kParamStop};
}

// 300 W is 0x012C, so the message is 05 2C 01.
std::vector<std::uint8_t> encode_set_target_power(std::uint16_t watts) {
    return {kOpSetTargetPower, static_cast<std::uint8_t>(watts & 0xFF),
            static_cast<std::uint8_t>(watts >> 8)};
}

std::vector<std::uint8_t> encode_set_indoor_bike_simulation(std::int16_t grade_hundredths) {
    // The cast keeps the two's complement bits, so the shift below works on an unsigned value:
    // -2.50 % is -250, or 0xFF06, sent as 06 FF.
    const auto grade = static_cast<std::uint16_t>(grade_hundredths);
    return {kOpSetIndoorBikeSimulation,
            0x00,
            0x00,  // wind speed 0
            static_cast<std::uint8_t>(grade & 0xFF),
            static_cast<std::uint8_t>(grade >> 8),
            kRollingResistance,
            kWindResistance};
}

std::optional<ControlPointResponse> parse_control_point_response(Bytes bytes) {
    // The size is tested first, so no byte of a short payload is read; bytes beyond the third are
    // ignored.
    if (bytes.size() < 3 || bytes[0] != kResponseCode) return std::nullopt;
    return ControlPointResponse{bytes[1], bytes[2]};
}

// The views point at string literals and stay valid for the whole run.
std::string_view result_name(std::uint8_t result) {
    switch (result) {
        case 0x01:
            return "Success";
        case 0x02:
            return "Op Code not supported";
        case 0x03:
            return "Invalid Parameter";
        case 0x04:
            return "Operation Failed";
        case 0x05:
            return "Control Not Permitted";
        default:
            return "Reserved result code";
    }
}

}  // namespace pelmora::devices
