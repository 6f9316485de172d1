/*
 * Checks how the live chart cuts its window out of the ride's history and how high its power axis
 * reaches.
 */
#include "ui/charts/live_window.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <utility>

namespace pelmora::ui {
namespace {

TEST(LiveWindow, TakesTheLastFiveMinutesShiftedToStartAtZero) {
    std::deque<app::PlotPoint> history;
    for (int t = 0; t <= 400; t += 100) history.push_back({double(t), 50.0 + t});
    // The window runs from 400 - 300 = 100, so the point at 0 drops out and the one at 100 moves
    // to 0.
    const auto w = charts::live_window(history, 400);
    ASSERT_EQ(w.points.size(), 4u);  // t = 100 … 400
    EXPECT_EQ(w.points.front(), (std::pair<double, double>{0, 150}));
    EXPECT_EQ(w.points.back(), (std::pair<double, double>{300, 450}));
    EXPECT_EQ(w.y_max, 450);
}

TEST(LiveWindow, FlatLowPowerStillGetsAHundredWattAxis) {
    std::deque<app::PlotPoint> history{{1, 50}, {2, 50}};
    const auto w = charts::live_window(history, 2);
    EXPECT_EQ(w.y_max, 100);  // the chart includes 1.15 × 100 = 115
    // No points at all must give the same floor.
    EXPECT_EQ(charts::live_window({}, 10).y_max, 100);
}

}  // namespace
}  // namespace pelmora::ui
