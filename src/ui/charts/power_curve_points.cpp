#include "ui/charts/power_curve_points.hpp"

#include <cmath>

namespace pelmora::ui::charts {

Points power_curve_points(const std::vector<core::CurvePoint>& curve) {
    Points out;
    out.reserve(curve.size());
    for (const auto& p : curve) out.emplace_back(std::log10(static_cast<double>(p.secs)), p.watts);
    return out;
}

}  // namespace pelmora::ui::charts
