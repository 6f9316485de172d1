/*
 * Cuts a series before its first point above the limit; later points go too, even lower ones.
 */
#include "ui/charts/points.hpp"

#include <algorithm>

namespace pelmora::ui::charts {

Points up_to_watts(const Points& points, double max_y) {
    const auto end = std::find_if(points.begin(), points.end(),
                                  [max_y](const auto& p) { return p.second > max_y; });
    return Points(points.begin(), end);
}

}  // namespace pelmora::ui::charts
