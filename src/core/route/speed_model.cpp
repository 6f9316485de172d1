/*
 * Integrates kinetic energy over riding time and derives speed from it. Each `step` takes the
 * resisting force at the speed the previous one left, so calls must follow in riding order. Energy
 * and speed describe the same motion, which is why `set_speed` rewrites both.
 */
#include "core/route/speed_model.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::core {
namespace {

double resisting_force_n(double v, double grade, double m, const SpeedModelConstants& c) {
    // Grade is rise over run, so its arctangent is the slope angle; downhill the sine is negative
    // and the total force can drive the rider.
    const double beta = std::atan(grade);
    return m * c.g * (c.crr * std::cos(beta) + std::sin(beta)) + 0.5 * c.rho * c.cda * v * v;
}

}  // namespace

double steady_power_w(double v, double grade, double m, const SpeedModelConstants& c) {
    return v * resisting_force_n(v, grade, m, c);
}

// At least 1 kg, because `step` divides by the mass.
SpeedModel::SpeedModel(double mass_kg, SpeedModelConstants constants)
    : mass_(std::max(1.0, mass_kg)), c_(constants) {}

double SpeedModel::step(double power_w, double grade, double dt) {
    if (!std::isfinite(power_w)) power_w = 0;
    if (!std::isfinite(grade)) grade = 0;
    // Adding energy needs no division by speed, so a standing start works: 200 W for 0.25 s brings
    // 50 J, about 1.12 m/s at 80 kg.
    energy_ += (power_w - speed_ * resisting_force_n(speed_, grade, mass_, c_)) * dt;
    // Kinetic energy past the speed limit is not kept, so the limit lets go at once downhill.
    const double cap = 0.5 * mass_ * c_.max_mps * c_.max_mps;
    // The floor at 0 keeps the root real and stops the rider on a climb instead of rolling back.
    energy_ = std::clamp(energy_, 0.0, cap);
    speed_ = std::sqrt(2.0 * energy_ / mass_);
    return speed_;
}

void SpeedModel::set_speed(double mps) {
    speed_ = std::clamp(std::isfinite(mps) ? mps : 0.0, 0.0, c_.max_mps);
    energy_ = 0.5 * mass_ * speed_ * speed_;
}

}  // namespace pelmora::core
