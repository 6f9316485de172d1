// The virtual heart-rate strap's physiology: the heart rate drifts towards a level set by
// the rider's effort (the virtual trainer's power). Pure state; one owner, device thread.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora::devices::central::sim {

class SimHeartRateModel {
  public:
    static constexpr double kRestingBpm = 62.0;
    static constexpr double kResponseSeconds = 20.0;

    void step(double seconds, double effort_w);

    // An 8-bit Heart Rate Measurement with sensor contact detected.
    std::vector<std::uint8_t> measurement() const;

    double bpm() const { return bpm_; }

  private:
    double bpm_ = kRestingBpm;
};

}  // namespace pelmora::devices::central::sim
