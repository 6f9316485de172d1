/*
 * Pins the sizes computed from the window height, the ride screen flag and the full-screen flag.
 * Off the ride screen they are constants; on it they grow with the height between a lower and an
 * upper limit.
 */
#include "ui/layout_metrics.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

// Even a tall full-screen window must not change these sizes.
TEST(LayoutMetrics, FixedOffTheRideScreen) {
    const LayoutMetrics m = compute_layout_metrics(2000, false, true);
    EXPECT_EQ(m.hero_value_size, 42);
    EXPECT_EQ(m.live_chart_height, 150);
    EXPECT_EQ(m.button_height, 32);
    EXPECT_EQ(m.caption_size, 12);
}

TEST(LayoutMetrics, RideScreenFollowsTheHeight) {
    // 900 tall: h2 = 736.
    const LayoutMetrics m = compute_layout_metrics(900, true, false);
    // Text sizes fit shares of the full height, 0.095 × 900 = 85.5, and chart heights fit shares
    // of h2, 0.3 × 736 = 220.8.
    EXPECT_FLOAT_EQ(m.hero_value_size, 85.5f);
    EXPECT_FLOAT_EQ(m.unit_size, 25.2f);
    EXPECT_FLOAT_EQ(m.chart_title_size, 36);
    EXPECT_FLOAT_EQ(m.label_size, 31.5f);
    EXPECT_FLOAT_EQ(m.live_chart_height, 220.8f);
    EXPECT_FLOAT_EQ(m.profile_height, 235.52f);
    EXPECT_FLOAT_EQ(m.hero_card_height, 125.12f);
    EXPECT_EQ(m.caption_size, 13);
    EXPECT_EQ(m.button_height, 42);

    // Small windows clamp low, full-screen on a tall screen clamps high.
    const LayoutMetrics low = compute_layout_metrics(500, true, false);
    EXPECT_EQ(low.hero_value_size, 56);
    EXPECT_EQ(low.live_chart_height, 130);  // h2 = 400: 120 → 130
    const LayoutMetrics high = compute_layout_metrics(1600, true, true);
    EXPECT_EQ(high.hero_value_size, 110);
    EXPECT_EQ(high.chart_title_size, 56);
    EXPECT_EQ(high.live_chart_height, 340);
    EXPECT_EQ(high.hero_card_height, 220);
}

}  // namespace
}  // namespace pelmora::ui
