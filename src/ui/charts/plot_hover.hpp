// What a plot shows under the cursor: for each named series, its point nearest the cursor's
// x, so a tooltip can read "Power 281 W" at "23:10". Kept apart from drawing to be testable.
#pragma once

#include "ui/charts/points.hpp"
#include "ui/color.hpp"

#include <string>
#include <utility>
#include <vector>

namespace pelmora::ui::charts {

struct HoverSeries {
    std::string name;
    Color32 colour;
    const Points* points = nullptr;  // sorted by x
};

struct HoverValue {
    std::string name;
    Color32 colour;
    double x = 0;
    double y = 0;
};

// One value per name: the first series of that name whose span holds `x` (or ends within
// `reach` of it) gives its point nearest `x`. Several series may share a name (a ride's
// stretches between pauses); a cursor over a pause finds none of them.
std::vector<HoverValue> values_at(const std::vector<HoverSeries>& series, double x, double reach);

}  // namespace pelmora::ui::charts
