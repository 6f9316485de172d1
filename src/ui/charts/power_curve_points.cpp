/*
 * Puts measured curves, the model's curve and the time marks on one x scale, log10 of seconds, so
 * that they line up in the same plot.
 */
#include "ui/charts/power_curve_points.hpp"

#include <cmath>

namespace pelmora::ui::charts {

Points power_curve_points(const std::vector<core::CurvePoint>& curve) {
    Points out;
    out.reserve(curve.size());
    // Needs `secs` above zero, as the logarithm of 0 is minus infinity.
    for (const auto& p : curve) out.emplace_back(std::log10(static_cast<double>(p.secs)), p.watts);
    return out;
}

Points model_curve_points(const core::CriticalPower& model, double from_secs, double to_secs) {
    // Evenly spaced on the log axis, so the curve bends smoothly where it is steep.
    constexpr int kSteps = 48;
    Points out;
    const double from = std::log10(from_secs);
    const double to = std::log10(to_secs);
    // Gives 49 points, both ends included: from 1 to 10000 s, i = 24 is x = 2, or 100 s.
    for (int i = 0; i <= kSteps; ++i) {
        const double x = from + (to - from) * i / kSteps;
        out.emplace_back(x, core::model_power(model, static_cast<float>(std::pow(10.0, x))));
    }
    return out;
}

void mark_curve_times(LinePlot& plot) {
    const std::pair<double, const char*> marks[] = {
        {1, "1 s"}, {10, "10 s"}, {60, "1 min"}, {300, "5 min"}, {1200, "20 min"}, {3600, "1 h"}};
    for (const auto& [secs, text] : marks) plot.x_mark(std::log10(secs), text);
}

}  // namespace pelmora::ui::charts
