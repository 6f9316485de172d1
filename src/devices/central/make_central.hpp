// Chooses the central backend by name: "sim" for the simulated trainer and strap, anything
// else for BlueZ (an unknown name is logged). Device thread.
#pragma once

#include "devices/central/central.hpp"

#include <memory>
#include <string_view>

namespace pelmora::devices::central {

std::shared_ptr<Central> make_central(asio::any_io_executor executor, std::string_view backend);

}  // namespace pelmora::devices::central
