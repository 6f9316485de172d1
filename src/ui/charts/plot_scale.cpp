/*
 * Keeps the data ranges of a plot and picks its grid steps by their spacing in pixels.
 */
#include "ui/charts/plot_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora::ui::charts {

void Range::include(double v) {
    // One infinite or NaN value would otherwise spoil the scale for all the others.
    if (!std::isfinite(v)) return;
    min = std::min(min, v);
    max = std::max(max, v);
}

Range empty_range() {
    // Inverted infinities let the first included value become both ends.
    return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

Range with_margin(Range r, double fraction) {
    if (r.empty()) return {0, 1};
    if (r.span() <= 0) return {r.min - 0.5, r.max + 0.5};
    const double m = r.span() * fraction;
    return {r.min - m, r.max + m};
}

std::vector<GridLevel> grid_levels(const Range& range, float pixels, float fade_from,
                                   float fade_to) {
    std::vector<GridLevel> levels;
    if (range.span() <= 0 || pixels <= 0) return levels;
    const double per_pixel = range.span() / pixels;
    // The smallest power of ten whose lines are at least `fade_from` pixels apart.
    double step = std::pow(10.0, std::ceil(std::log10(per_pixel * fade_from)));
    for (int i = 0; i < 3; ++i, step *= 10) {
        const float spacing = static_cast<float>(step / per_pixel);
        const float strength =
            std::clamp((spacing - fade_from) / (fade_to - fade_from), 0.0f, 1.0f);
        if (spacing > pixels * 4) break;
        levels.push_back({step, std::max(strength, 0.08f)});
    }
    return levels;
}

}  // namespace pelmora::ui::charts
