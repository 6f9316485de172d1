// Planned link drops of the simulated devices, so that a drop can be provoked in the running
// program: TORVEL_BLE="sim:trainer@90+4,hr@300+30" puts the trainer out of reach 90 s after
// start for 4 s and the strap 300 s after start for 30 s. Pure; any thread.
#pragma once

#include "devices/central/result.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::devices::central::sim {

struct SimOutagePlan {
    std::string id;  // the simulated device's identifier
    std::chrono::milliseconds from;
    std::chrono::milliseconds length;

    bool operator==(const SimOutagePlan&) const = default;
};

// Entries "<trainer|hr>@<seconds>+<seconds>", separated by commas; whole seconds only.
Result<std::vector<SimOutagePlan>> parse_sim_outages(std::string_view text);

}  // namespace pelmora::devices::central::sim
