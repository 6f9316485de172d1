// The live charts show the last five minutes of a history: which samples, where, and how
// tall the axis must be.
#pragma once

#include "app/pelmora_app.hpp"
#include "ui/charts/line_plot.hpp"

#include <deque>

namespace pelmora::ui::charts {

inline constexpr double kLiveWindowSecs = 300;

struct LiveWindow {
    Points points;       // x from 0 (five minutes ago) to 300 (now)
    double y_max = 100;  // at least 100
};

LiveWindow live_window(const std::deque<app::PlotPoint>& history, double now_secs);

}  // namespace pelmora::ui::charts
