/*
 * Moves the heart rate towards an effort-dependent level with an exponential lag and encodes it as
 * measurement bytes.
 */
#include "devices/central/sim/sim_heart_rate_model.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::devices::central::sim {

void SimHeartRateModel::step(double seconds, double effort_w) {
    if (seconds <= 0) return;
    const double level = std::clamp(kRestingBpm + effort_w * 0.4, kRestingBpm, 195.0);
    // At 200 W the level is 142, so 20 s from rest gives about 113 bpm, in one step or many.
    bpm_ += (level - bpm_) * (1.0 - std::exp(-seconds / kResponseSeconds));
}

std::vector<std::uint8_t> SimHeartRateModel::measurement() const {
    // Flags: 8-bit value, sensor contact supported and detected.
    return {0x06, static_cast<std::uint8_t>(std::clamp(std::lround(bpm_), 1L, 250L))};
}

}  // namespace pelmora::devices::central::sim
