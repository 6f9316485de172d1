/*
 * Adds chart points at the back and trims the oldest from the front.
 */
#include "app/ride/ride_charts.hpp"

namespace pelmora::app {

void RideCharts::append(std::deque<PlotPoint>& history, double x, double y) {
    history.push_back({x, y});
    while (history.size() > kChartHistoryLimit) history.pop_front();
}

}  // namespace pelmora::app
