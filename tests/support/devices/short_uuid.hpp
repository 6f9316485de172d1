// The 128-bit UUID of an assigned 16-bit number, short enough to write in a table.
#pragma once

#include "devices/central/uuid.hpp"

#include <cstdint>

namespace pelmora::devices::testing {

central::Uuid u(std::uint16_t assigned);

}  // namespace pelmora::devices::testing
