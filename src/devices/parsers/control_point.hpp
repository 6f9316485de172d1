// The Fitness Machine Control Point messages the program writes (each as one write with
// response). Pure; any thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelmora::devices {

std::vector<std::uint8_t> encode_request_control();
std::vector<std::uint8_t> encode_start_or_resume();
// The Stop or Pause procedure with the Stop parameter.
std::vector<std::uint8_t> encode_stop();
// The ERG target, watts copied unchanged as 16-bit little-endian.
std::vector<std::uint8_t> encode_set_target_power(std::uint16_t watts);
// Set Indoor Bike Simulation Parameters: no wind, the grade in hundredths of a percent, and
// the rolling and wind resistance of a typical rider on a road bike (0.004 and 0.51 kg/m).
std::vector<std::uint8_t> encode_set_indoor_bike_simulation(std::int16_t grade_hundredths);

inline constexpr std::uint8_t kOpSetTargetPower = 0x05;
inline constexpr std::uint8_t kOpSetIndoorBikeSimulation = 0x11;
inline constexpr std::uint8_t kResultSuccess = 0x01;
inline constexpr std::uint8_t kResultControlNotPermitted = 0x05;

// The trainer's indication in answer to a control-point write: 0x80, the op code it answers
// and the result code.
struct ControlPointResponse {
    std::uint8_t request_op = 0;
    std::uint8_t result = 0;
    bool operator==(const ControlPointResponse&) const = default;
};
// Nothing for anything but a response of at least three bytes.
std::optional<ControlPointResponse> parse_control_point_response(Bytes bytes);
// The result code's name as the Fitness Machine service gives it ("Invalid Parameter", …).
std::string_view result_name(std::uint8_t result);

}  // namespace pelmora::devices
