#include "devices/central/make_central.hpp"

#include "app/logging.hpp"
#include "devices/central/bluez/bluez_central.hpp"
#include "devices/central/sim/sim_central.hpp"

#include <cstdlib>
#include <string_view>

namespace pelmora::devices::central {

std::shared_ptr<Central> make_central(asio::any_io_executor executor) {
    const char* choice = std::getenv("TORVEL_BLE");
    const std::string_view backend = choice ? choice : "bluez";
    if (backend == "sim") return std::make_shared<sim::SimCentral>(executor, sim::SimOptions{});
    if (backend != "bluez") {
        logging::warn(logging::kCentralTarget, "Unknown TORVEL_BLE value \"{}\"; using bluez",
                      backend);
    }
    return bluez::make_bluez_central(executor);
}

}  // namespace pelmora::devices::central
