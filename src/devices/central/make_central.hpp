// Chooses the central backend from the environment: TORVEL_BLE=sim for the simulated
// trainer and strap, anything else (or unset) for BlueZ. Device thread.
#pragma once

#include "devices/central/central.hpp"

#include <memory>

namespace pelmora::devices::central {

std::shared_ptr<Central> make_central(asio::any_io_executor executor);

}  // namespace pelmora::devices::central
