/*
 * Looks up, for a cursor's x, the nearest sample of each series, taking the first one in range for
 * each name. Each lookup is a binary search, so the points must be in x order.
 */
#include "ui/charts/plot_hover.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::ui::charts {

std::vector<HoverValue> values_at(const std::vector<HoverSeries>& series, double x, double reach) {
    std::vector<HoverValue> out;
    for (const HoverSeries& s : series) {
        if (!s.points || s.points->empty()) continue;
        const bool named_already = std::any_of(
            out.begin(), out.end(), [&](const HoverValue& v) { return v.name == s.name; });
        if (named_already) continue;
        const Points& p = *s.points;
        // Checked before the name is taken, so a later stretch of the same name can still answer.
        if (x < p.front().first - reach || x > p.back().first + reach) continue;
        const auto after = std::lower_bound(
            p.begin(), p.end(), x, [](const auto& point, double v) { return point.first < v; });
        auto nearest = after == p.end() ? std::prev(after) : after;
        // With neighbours on both sides the closer wins, and a tie goes to the earlier.
        if (after != p.begin() && after != p.end() &&
            std::fabs(std::prev(after)->first - x) <= std::fabs(after->first - x)) {
            nearest = std::prev(after);
        }
        out.push_back({s.name, s.colour, nearest->first, nearest->second});
    }
    return out;
}

}  // namespace pelmora::ui::charts
