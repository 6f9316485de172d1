/*
 * Solves the line in closed form from five running sums, with CP as the slope and W′ as the
 * intercept, then rounds the result into a suggestion.
 */
#include "core/analysis/critical_power.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::core {

std::optional<CriticalPower> fit_critical_power(std::span<const CurvePoint> curve) {
    // Straight-line least squares of work on time, in doubles: work runs to 10^6 J and its
    // squares would lose the slope in floats.
    double n = 0, sum_t = 0, sum_w = 0, sum_tt = 0, sum_tw = 0;
    for (const CurvePoint& p : curve) {
        if (p.secs < kCpFitShortestSecs || p.secs > kCpFitLongestSecs) continue;
        const double t = p.secs;
        const double work = static_cast<double>(p.watts) * t;
        n += 1;
        sum_t += t;
        sum_w += work;
        sum_tt += t * t;
        sum_tw += t * work;
    }
    if (n < 2) return std::nullopt;
    // The spread is 0 when all the points share one duration, which leaves no slope to solve for.
    // Points at 120 s and 1200 s give 2 · 1454400 − 1320² = 1166400.
    const double spread = n * sum_tt - sum_t * sum_t;
    if (spread <= 0) return std::nullopt;
    const double cp = (n * sum_tw - sum_t * sum_w) / spread;
    const double w_prime = (sum_w - cp * sum_t) / n;
    if (cp <= 0 || w_prime <= 0) return std::nullopt;
    return CriticalPower{static_cast<float>(cp), static_cast<float>(w_prime)};
}

std::optional<CpValues> suggest_critical_power(std::span<const CurvePoint> curve,
                                               CpValues current) {
    const auto fit = fit_critical_power(curve);
    if (!fit) return std::nullopt;
    // W′ goes to the nearest 100 J, so 20460 becomes 20500, and the comparison below sees the
    // rounded fit.
    const CpValues fitted{
        static_cast<std::uint16_t>(std::clamp(std::lround(fit->cp_watts), 0L, 65535L)),
        static_cast<std::uint32_t>(std::lround(fit->w_prime_joules / 100.0f) * 100)};
    if (fitted == current) return std::nullopt;
    return fitted;
}

// `secs` must be above 0; the longer the effort, the closer the result comes to CP.
float model_power(const CriticalPower& model, float secs) {
    return model.cp_watts + model.w_prime_joules / secs;
}

}  // namespace pelmora::core
