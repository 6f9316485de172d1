#include "devices/parsers/control_point.hpp"

namespace pelmora::devices {

namespace {
constexpr std::uint8_t kOpRequestControl = 0x00;
constexpr std::uint8_t kOpSetTargetPower = 0x05;
constexpr std::uint8_t kOpStartOrResume = 0x07;
constexpr std::uint8_t kOpStopOrPause = 0x08;
constexpr std::uint8_t kParamStop = 0x01;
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

std::vector<std::uint8_t> encode_set_target_power(std::uint16_t watts) {
    return {kOpSetTargetPower, static_cast<std::uint8_t>(watts & 0xFF),
            static_cast<std::uint8_t>(watts >> 8)};
}

}  // namespace pelmora::devices
