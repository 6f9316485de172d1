// The arithmetic of a line plot, apart from drawing: data ranges, the mapping to the screen
// and which grid lines show how strongly.
#pragma once

#include <vector>

namespace pelmora::ui::charts {

struct Range {
    double min = 0;
    double max = 0;

    void include(double v);
    bool empty() const { return min > max; }
    double span() const { return max - min; }
};

// An empty range, ready to take values.
Range empty_range();

// The range widened by `fraction` of its span on each side (a flat range gets ±0.5).
Range with_margin(Range r, double fraction);

// One family of grid lines: every multiple of `step`, drawn with `strength` 0..1 that grows
// as their spacing on screen goes from `fade_from` to `fade_to` pixels.
struct GridLevel {
    double step = 1;
    float strength = 0;
};

// The grid levels (powers of ten) visible for a range shown over `pixels`.
std::vector<GridLevel> grid_levels(const Range& range, float pixels, float fade_from = 36,
                                   float fade_to = 400);

}  // namespace pelmora::ui::charts
