/*
 * Turns the backend name into a Central, where a malformed rider or outage plan, or an unknown
 * name, costs a warning and falls back to a default, so a mistyped setting still yields a backend.
 */
#include "devices/central/make_central.hpp"

#include "core/logging.hpp"
#include "devices/central/bluez/bluez_central.hpp"
#include "devices/central/sim/sim_central.hpp"

#include <string_view>

namespace pelmora::devices::central {

std::shared_ptr<Central> make_central(asio::any_io_executor executor, std::string_view backend,
                                      std::string_view sim_rider) {
    if (backend == "sim" || backend.starts_with("sim:")) {
        sim::SimOptions options;
        options.sensors = true;
        if (auto rider = sim::parse_sim_rider(sim_rider)) {
            options.rider = *rider;
        } else {
            logging::warn(logging::kCentralTarget, "{}; the rider does not tire", rider.error());
        }
        if (backend == "sim")
            return std::make_shared<sim::SimCentral>(executor, std::move(options));
        // Skipping the four characters of "sim:" leaves the plan: "sim:hr@300+30" passes on
        // "hr@300+30", and a bare "sim:" passes an empty text, which parses to no outages.
        if (auto outages = sim::parse_sim_outages(backend.substr(4))) {
            options.outages = std::move(*outages);
        } else {
            logging::warn(logging::kCentralTarget, "{}; no drops planned", outages.error());
        }
        return std::make_shared<sim::SimCentral>(executor, std::move(options));
    }
    if (backend != "bluez") {
        logging::warn(logging::kCentralTarget, "Unknown TORVEL_BLE value \"{}\"; using bluez",
                      backend);
    }
    return bluez::make_bluez_central(executor);
}

}  // namespace pelmora::devices::central
