// The physics of the virtual smart trainer: follows the last ERG target with a short lag and
// a little noise, rides at a plausible free-ride power without one, winds down on Stop.
// Produces real Indoor Bike Data bytes and answers control-point writes as a trainer does.
//
// Given a grade (Set Indoor Bike Simulation Parameters) instead of a target, it rides a road:
// the virtual rider pushes 150 W + 15 W per percent of grade (kept within 60…400 W), and the
// speed is the one at which that power balances a rider and bike of 85 kg on that slope:
//   P = v · m · g · (Crr + sin(atan(grade))) + Cw · v³
// with the rolling resistance Crr and the wind resistance Cw (kg/m) the write carried.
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
    static constexpr double kRiderMassKg = 85.0;

    // What the trainer reports it can hold: 0…1500 W in 1 W steps, −10…+15 % in 0.5 %.
    static std::vector<std::uint8_t> supported_power_range();
    static std::vector<std::uint8_t> supported_inclination_range();
    // The road model: the rider's power on a grade, and the speed it gives there.
    static double rider_power_on_grade(double grade_percent);
    static double road_speed_ms(double power_w, double grade_percent, double crr, double cw);

    explicit SimTrainerModel(std::uint32_t seed) : random_(seed) {}

    void step(double seconds);

    // The simulated rider cannot hold a target of `watts` or more: given one, they stop
    // pedalling (a ramp test's end).
    void set_rider_limit(double watts) { rider_limit_w_ = watts; }
    // A tired rider turns the pedals this slowly (nothing: the usual 88 rpm). In ERG the
    // trainer still holds its target: the harder the pedals get.
    void set_rider_cadence(std::optional<double> rpm) { rider_cadence_rpm_ = rpm; }

    // Applies one Fitness Machine Control Point write; returns the response indication.
    std::vector<std::uint8_t> control_point(Bytes message);

    // The link (or control, to another program) is gone: control and the target with it.
    void link_lost();

    // Speed, cadence, total distance and power, as a trainer notifies them.
    std::vector<std::uint8_t> indoor_bike_data() const;

    double power_w() const { return power_w_; }
    // The power without the measurement's noise.
    double smooth_power_w() const { return smooth_power_w_; }
    double cadence_rpm() const { return cadence_rpm_; }
    double speed_kmh() const { return speed_kmh_; }
    double distance_m() const { return distance_m_; }
    std::optional<std::uint16_t> target_w() const { return target_w_; }
    std::optional<double> grade_percent() const { return grade_percent_; }
    bool stopped() const { return stopped_; }

  private:
    double noise(double amplitude);

    std::mt19937 random_;
    bool has_control_ = false;
    bool stopped_ = false;
    std::optional<std::uint16_t> target_w_;
    std::optional<double> rider_limit_w_;
    std::optional<double> rider_cadence_rpm_;
    // The simulated road, while riding one instead of a target.
    std::optional<double> grade_percent_;
    double crr_ = 0.004;
    double cw_ = 0.51;
    double smooth_power_w_ = 0.0;  // follows the demand without noise
    double power_w_ = 0.0;
    double cadence_rpm_ = 0.0;
    double speed_kmh_ = 0.0;
    double distance_m_ = 0.0;
};

}  // namespace pelmora::devices::central::sim
