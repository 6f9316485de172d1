#include "ui/charts/live_window.hpp"

#include <algorithm>

namespace pelmora::ui::charts {

LiveWindow live_window(const std::deque<app::PlotPoint>& history, double now_secs) {
    LiveWindow w;
    const double start = now_secs - kLiveWindowSecs;
    // Oldest first: find the first sample inside the window, then take the rest.
    auto first = std::lower_bound(history.begin(), history.end(), start,
                                  [](const app::PlotPoint& p, double t) { return p.x < t; });
    w.points.reserve(static_cast<std::size_t>(history.end() - first));
    for (auto it = first; it != history.end(); ++it) {
        w.points.emplace_back(it->x - start, it->y);
        w.y_max = std::max(w.y_max, it->y);
    }
    return w;
}

}  // namespace pelmora::ui::charts
