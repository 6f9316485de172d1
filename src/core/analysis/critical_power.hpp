// Critical power and W′ from a power curve: the points from 2 to 20 minutes fitted to the
// work–time model `work = CP · t + W′` by least squares. Pure; any thread.
#pragma once

#include "core/analysis/power_curve.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace pelmora::core {

// The durations the model is fitted over: shorter efforts lean on other energy systems,
// longer ones on fatigue the model does not know.
inline constexpr std::uint32_t kCpFitShortestSecs = 120;
inline constexpr std::uint32_t kCpFitLongestSecs = 1200;
// What a profile holds until the rider takes fitted values.
inline constexpr float kDefaultWPrimeJoules = 20000.0f;
inline constexpr int kCpWindowDays = 90;

struct CriticalPower {
    float cp_watts = 0;
    float w_prime_joules = 0;
};

// The fit over the curve's points from 2 to 20 minutes; nothing with fewer than two of them
// or when the fit is no physical model (CP or W′ not above 0).
std::optional<CriticalPower> fit_critical_power(std::span<const CurvePoint> curve);

// The model's power for an effort of `secs`: CP + W′ / t.
float model_power(const CriticalPower& model, float secs);

// CP and W′ as a rider's profile keeps them: whole watts and whole joules.
struct CpValues {
    std::uint16_t cp_watts = 0;
    std::uint32_t w_prime_joules = 0;

    bool operator==(const CpValues&) const = default;
};

// The fitted values rounded as they are shown (whole watts, tenths of a kJ), when the curve
// has the points for a fit and they differ from what the rider has.
std::optional<CpValues> suggest_critical_power(std::span<const CurvePoint> curve, CpValues current);

}  // namespace pelmora::core
