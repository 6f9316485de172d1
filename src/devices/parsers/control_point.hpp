// The Fitness Machine Control Point messages the program writes (each as one write with
// response). Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora::devices {

std::vector<std::uint8_t> encode_request_control();
std::vector<std::uint8_t> encode_start_or_resume();
// The Stop or Pause procedure with the Stop parameter.
std::vector<std::uint8_t> encode_stop();
// The ERG target, watts copied unchanged as 16-bit little-endian.
std::vector<std::uint8_t> encode_set_target_power(std::uint16_t watts);

}  // namespace pelmora::devices
