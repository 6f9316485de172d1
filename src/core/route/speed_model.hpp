// How fast the rider's own watts carry rider and bike along the road: kinetic energy gains
// what the power brings and loses what rolling, gravity and air take, step by step of riding
// time. Not thread-safe; one per ride, on the ride's thread.
#pragma once

namespace pelmora::core {

struct SpeedModelConstants {
    double g = 9.80665;  // m/s²
    double crr = 0.004;  // rolling resistance
    double cda = 0.32;   // m², drag area
    double rho = 1.225;  // kg/m³, air density
    double max_mps = 100.0 / 3.6;
};

inline constexpr double kDefaultBikeKg = 8.0;
inline constexpr double kSpeedStepSecs = 0.25;

// Power the road asks at a steady speed on a grade (fraction): what the model settles to.
double steady_power_w(double speed_mps, double grade, double mass_kg,
                      const SpeedModelConstants& c = {});

class SpeedModel {
  public:
    explicit SpeedModel(double mass_kg, SpeedModelConstants constants = {});

    // One step of riding time at `power_w` on `grade`; returns the speed after it.
    double step(double power_w, double grade, double dt_secs = kSpeedStepSecs);

    double speed_mps() const { return speed_; }
    double mass_kg() const { return mass_; }
    double energy_j() const { return energy_; }
    // Continue from a kept speed (a ride restored from its checkpoint).
    void set_speed(double mps);

  private:
    double mass_;
    SpeedModelConstants c_;
    double energy_ = 0;
    double speed_ = 0;
};

}  // namespace pelmora::core
