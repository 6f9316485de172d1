// Random (version 4) UUIDs in their 36-character lower-case hyphenated text form, used as
// ids of rider profiles and rides, and that text form for any UUID. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pelmora::core {

std::string new_uuid_v4();

// The 36-character lower-case hyphenated text of 16 bytes, e.g.
// "00002ad9-0000-1000-8000-00805f9b34fb".
std::string uuid_text(const std::array<std::uint8_t, 16>& bytes);

}  // namespace pelmora::core
