// The simulated backend (TORVEL_BLE=sim): one adapter over a SimWorld with the virtual
// trainer "Torvel Sim Trainer" and strap "Torvel Sim HR". In real-time mode a ticker
// advances the world every 250 ms; tests leave it off and call `world().advance`.
// Created and used on the device thread.
#pragma once

#include "devices/central/central.hpp"
#include "devices/central/sim/sim_outages.hpp"
#include "devices/central/sim/sim_world.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pelmora::devices::central::sim {

struct SimOptions {
    bool realtime = true;
    std::uint32_t seed = 1;
    bool default_devices = true;
    std::size_t adapter_count = 1;
    std::optional<std::string> adapters_error;
    std::vector<SimOutagePlan> outages;
    SimRiderPlan rider;
    // The power meter and cadence sensor beside the trainer and strap.
    bool sensors = false;
};

class SimCentral : public Central {
  public:
    SimCentral(asio::any_io_executor executor, SimOptions options);

    Task<Result<std::vector<AdapterPtr>>> adapters() override;

    SimWorld& world() { return *world_; }

  private:
    std::shared_ptr<SimWorld> world_;
    SimOptions options_;
};

}  // namespace pelmora::devices::central::sim
