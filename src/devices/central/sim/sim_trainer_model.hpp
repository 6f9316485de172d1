// The physics of the virtual smart trainer: follows the last ERG target with a short lag and
// a little noise, rides at a plausible free-ride power without one, winds down on Stop.
// Produces real Indoor Bike Data bytes and answers control-point writes as a trainer does.
// Pure state; one owner on the device thread.
#pragma once

#include "devices/parsers/byte_reader.hpp"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace pelmora::devices::central::sim {

class SimTrainerModel {
  public:
    static constexpr double kFreeRidePowerW = 150.0;
    static constexpr double kLagSeconds = 1.0;  // time constant of the ERG response

    explicit SimTrainerModel(std::uint32_t seed) : random_(seed) {}

    void step(double seconds);

    // Applies one Fitness Machine Control Point write; returns the response indication.
    std::vector<std::uint8_t> control_point(Bytes message);

    // The link (or control, to another program) is gone: control and the target with it.
    void link_lost();

    // Speed, cadence, total distance and power, as a trainer notifies them.
    std::vector<std::uint8_t> indoor_bike_data() const;

    double power_w() const { return power_w_; }
    double cadence_rpm() const { return cadence_rpm_; }
    double speed_kmh() const { return speed_kmh_; }
    double distance_m() const { return distance_m_; }
    std::optional<std::uint16_t> target_w() const { return target_w_; }
    bool stopped() const { return stopped_; }

  private:
    double noise(double amplitude);

    std::mt19937 random_;
    bool has_control_ = false;
    bool stopped_ = false;
    std::optional<std::uint16_t> target_w_;
    double smooth_power_w_ = 0.0;  // follows the demand without noise
    double power_w_ = 0.0;
    double cadence_rpm_ = 0.0;
    double speed_kmh_ = 0.0;
    double distance_m_ = 0.0;
};

}  // namespace pelmora::devices::central::sim
