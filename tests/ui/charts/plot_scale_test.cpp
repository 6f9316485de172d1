#include "ui/charts/plot_scale.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

TEST(PlotScale, GridLinesFadeInFrom36Pixels) {
    // 0..300 over 600 px: 2 px per unit; 10s are 20 px apart (hidden), 100s 200 px (half).
    const auto levels = charts::grid_levels({0, 300}, 600);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front().step, 100);
    EXPECT_NEAR(levels.front().strength, (200.0f - 36) / (400 - 36), 1e-4);
}

}  // namespace
}  // namespace pelmora::ui
