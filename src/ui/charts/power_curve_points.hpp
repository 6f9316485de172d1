// A power curve as chart points: time on a log scale (log10 of seconds), so 1 s to hours read
// evenly across the chart. Pure; main thread like the charts.
#pragma once

#include "core/analysis/critical_power.hpp"
#include "core/analysis/power_curve.hpp"
#include "ui/charts/line_plot.hpp"

#include <vector>

namespace pelmora::ui::charts {

Points power_curve_points(const std::vector<core::CurvePoint>& curve);
// The model's CP + W′ / t on the same axes, from `from_secs` to `to_secs`.
Points model_curve_points(const core::CriticalPower& model, double from_secs, double to_secs);
// Names the times of the curve's log axis, from a second to an hour.
void mark_curve_times(LinePlot& plot);

}  // namespace pelmora::ui::charts
