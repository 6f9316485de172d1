#include "ui/charts/plot_hover.hpp"
#include "ui/charts/points.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

using charts::HoverSeries;

TEST(PlotHover, EachNameGivesItsPointNearestTheCursor) {
    // Two stretches of one ride with a pause between minute 2 and minute 5, and a target.
    const charts::Points before{{0, 100}, {1, 150}, {2, 200}};
    const charts::Points after{{5, 300}, {6, 310}};
    const charts::Points target{{0, 180}, {6, 180}};
    const std::vector<HoverSeries> series{
        {"Power", {}, &before}, {"Power", {}, &after}, {"Target", {}, &target}};
    const struct {
        double x;
        std::vector<std::pair<std::string, double>> expected;  // name, y
    } cases[] = {
        {1.4, {{"Power", 150}, {"Target", 180}}},  // nearer minute 1 than 2
        {1.6, {{"Power", 200}, {"Target", 180}}},
        {5.9, {{"Power", 310}, {"Target", 180}}},   // the later stretch
        {3.5, {{"Target", 180}}},                   // over the pause: no power
        {2.05, {{"Power", 200}, {"Target", 180}}},  // just past a stretch's end, within reach
        {9, {}},                                    // beyond everything
    };
    for (const auto& c : cases) {
        const auto values = charts::values_at(series, c.x, 0.1);
        ASSERT_EQ(values.size(), c.expected.size()) << c.x;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(values[i].name, c.expected[i].first) << c.x;
            EXPECT_EQ(values[i].y, c.expected[i].second) << c.x;
        }
    }
}

TEST(PlotPoints, ARampTestProfileStopsWhereItPassesTheLimit) {
    const charts::Points steps{{0, 100}, {5, 100}, {5, 120}, {6, 120}, {6, 140}, {7, 140}};
    EXPECT_EQ(charts::up_to_watts(steps, 130),
              (charts::Points{{0, 100}, {5, 100}, {5, 120}, {6, 120}}));
    EXPECT_EQ(charts::up_to_watts(steps, 1000), steps);
}

}  // namespace
}  // namespace pelmora::ui
