#include "ui/charts/live_window.hpp"
#include "ui/charts/plot_scale.hpp"
#include "ui/ride_text.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

TEST(RideText, TitleBarStatus) {
    struct Case {
        RideStatus status;
        const char* text;
    };
    const Case cases[] = {
        {{std::nullopt, std::nullopt, false, 0}, "READY"},
        {{std::nullopt, std::nullopt, true, 0}, "00:00"},
        {{std::nullopt, std::nullopt, true, 3599}, "59:59"},
        {{std::nullopt, std::nullopt, true, 3600}, "01:00:00"},
        {{std::nullopt, std::nullopt, true, 36000 + 61}, "10:01:01"},
        {{std::nullopt, 1800u, false, 0}, "30 MIN WORKOUT"},
        {{std::nullopt, 1800u, true, 1800 - 61}, "2 MIN REMAINING"},
        {{std::nullopt, 1800u, true, 1800 - 60}, "1 MIN REMAINING"},
        {{std::nullopt, 1800u, true, 1900}, "0 MIN REMAINING"},
        {{std::uint8_t{2}, 1800u, true, 10}, "TARGET \u00b7 Zone 2 \u00b7 Endurance"},
    };
    for (const Case& c : cases) EXPECT_EQ(ride_status_text(c.status), c.text);
}

TEST(RideText, HeartRateCaptionAndWorkoutEntry) {
    EXPECT_EQ(hr_caption(0, 190), "--");
    EXPECT_EQ(hr_caption(150, 190), "150 \u00b7 Z3");
    EXPECT_EQ(workout_entry_text("Sweet Spot 3x10", 3780), "Sweet Spot 3x10  \u00b7  63 min");
}

TEST(LiveWindow, TakesTheLastFiveMinutesShiftedToStartAtZero) {
    std::deque<app::PlotPoint> history;
    for (int t = 0; t <= 400; t += 100) history.push_back({double(t), 50.0 + t});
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
    EXPECT_EQ(charts::live_window({}, 10).y_max, 100);
}

TEST(PlotScale, GridLinesFadeInFrom36Pixels) {
    // 0..300 over 600 px: 2 px per unit; 10s are 20 px apart (hidden), 100s 200 px (half).
    const auto levels = charts::grid_levels({0, 300}, 600);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front().step, 100);
    EXPECT_NEAR(levels.front().strength, (200.0f - 36) / (400 - 36), 1e-4);
}

}  // namespace
}  // namespace pelmora::ui
