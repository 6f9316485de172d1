#include "ui/charts/power_curve_points.hpp"

#include <cmath>

namespace pelmora::ui::charts {

Points power_curve_points(const std::vector<core::CurvePoint>& curve) {
    Points out;
    out.reserve(curve.size());
    for (const auto& p : curve) out.emplace_back(std::log10(static_cast<double>(p.secs)), p.watts);
    return out;
}

void mark_curve_times(LinePlot& plot) {
    const std::pair<double, const char*> marks[] = {
        {1, "1 s"}, {10, "10 s"}, {60, "1 min"}, {300, "5 min"}, {1200, "20 min"}, {3600, "1 h"}};
    for (const auto& [secs, text] : marks) plot.x_mark(std::log10(secs), text);
}

}  // namespace pelmora::ui::charts
