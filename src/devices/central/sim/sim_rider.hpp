// The simulated rider's legs, so that a tired rider can be seen in the running program:
// TORVEL_SIM_RIDER="fade@N" makes the cadence fall to 35 rpm N seconds after start for 20 s,
// then come back. Also the crank of a simulated power meter or cadence sensor, which counts
// the rider's revolutions and stamps the last one as such a sensor does. Pure; any thread.
#pragma once

#include "devices/central/result.hpp"
#include "devices/parsers/crank_cadence.hpp"

#include <chrono>
#include <optional>
#include <string_view>

namespace pelmora::devices::central::sim {

inline constexpr double kFadedCadenceRpm = 35.0;
inline constexpr std::chrono::seconds kFadeLength{20};

struct SimRiderPlan {
    // When the rider's cadence falls, in simulated time since start.
    std::optional<std::chrono::milliseconds> fade_at;

    bool operator==(const SimRiderPlan&) const = default;
    // The cadence the tired rider turns at `now`, while fading.
    std::optional<double> faded_cadence(std::chrono::milliseconds now) const;
};

// "" (a rider who never tires) or "fade@<whole seconds>".
Result<SimRiderPlan> parse_sim_rider(std::string_view text);

class SimCrank {
  public:
    void step(double seconds, double cadence_rpm);
    CrankSample sample() const;

  private:
    double time_s_ = 0;
    double revolutions_ = 0;
    double last_event_s_ = 0;
};

}  // namespace pelmora::devices::central::sim
