// A plotted series: (x, y) pairs in x order.
#pragma once

#include <utility>
#include <vector>

namespace pelmora::ui::charts {

using Points = std::vector<std::pair<double, double>>;

// The series as far as it stays at or below `max_y`: the rest of a profile that climbs out of
// what anyone rides is left off the chart.
Points up_to_watts(const Points& points, double max_y);

}  // namespace pelmora::ui::charts
