// The ride screen's four live charts: power, heart rate, speed and elevation against riding
// time, each holding the newest points only. Plain value; main thread.
#pragma once

#include <cstddef>
#include <deque>

namespace pelmora::app {

struct PlotPoint {
    double x = 0;
    double y = 0;
};

// Seven and a half minutes of quarter-second points: the "last 5 min" charts never need more.
inline constexpr std::size_t kChartHistoryLimit = 1800;

struct RideCharts {
    std::deque<PlotPoint> power;
    std::deque<PlotPoint> hr;
    std::deque<PlotPoint> speed;
    std::deque<PlotPoint> elevation;

    // Appends and drops the oldest points beyond the limit.
    static void append(std::deque<PlotPoint>& history, double x, double y);
};

}  // namespace pelmora::app
