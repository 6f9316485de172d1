// When a dropped device is tried again: at once, then after 1, 2, 5 and 10 s, then every
// 10 s for as long as the program runs. Pure; any thread.
#pragma once

#include <chrono>
#include <cstddef>

namespace pelmora::devices {

// The wait before attempt `attempt` (0 is the first, made as soon as the link drops),
// counted from the end of the attempt before it.
std::chrono::milliseconds reconnect_delay(std::size_t attempt);

}  // namespace pelmora::devices
