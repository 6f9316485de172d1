// Chooses the central backend by name: "sim" for the simulated trainer and strap, anything
// else for BlueZ (an unknown name is logged). Device thread.
#pragma once

#include "devices/central/central.hpp"

#include <memory>
#include <string_view>

namespace pelmora::devices::central {

// `sim_rider` is the simulated rider's plan (sim/sim_rider.hpp); only the simulated backend
// reads it.
std::shared_ptr<Central> make_central(asio::any_io_executor executor, std::string_view backend,
                                      std::string_view sim_rider = {});

}  // namespace pelmora::devices::central
