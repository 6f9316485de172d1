// The ghost's splits every 100 m and the gap to it, for rides whose times are plain on paper.
#include "core/route/ghost.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace pelmora::core {
namespace {

// One sample a second at a steady `mps` for `secs` seconds.
std::vector<RideSample> steady_ride(double mps, int secs) {
    std::vector<RideSample> samples;
    for (int k = 1; k <= secs; ++k) {
        RideSample s;
        s.second = static_cast<std::uint32_t>(k);
        s.distance_m = static_cast<float>(mps * k);
        samples.push_back(s);
    }
    return samples;
}

TEST(Ghost, SplitsEveryHundredMetres) {
    // 8 m/s for 60 s: 480 m, a split every 12.5 s.
    const auto splits = ghost_splits(steady_ride(8.0, 60));
    ASSERT_EQ(splits.size(), 4u);
    for (std::size_t i = 0; i < splits.size(); ++i) EXPECT_FLOAT_EQ(splits[i], 12.5f * (i + 1));
}

TEST(Ghost, TheGapAtTheRidersDistance) {
    const auto splits = ghost_splits(steady_ride(10.0, 100));  // 1000 m in 100 s
    struct Case {
        double distance, secs, gap;
        const char* text;
    };
    // The ghost was at 250 m after 25 s.
    const Case cases[] = {
        {250, 13, 12, "12 s ahead"}, {250, 33, -8, "8 s behind"}, {1000, 100, 0, "0 s ahead"}};
    for (const auto& c : cases) {
        const auto gap = ghost_gap_secs(splits, c.distance, c.secs);
        ASSERT_TRUE(gap) << c.distance;
        EXPECT_NEAR(*gap, c.gap, 1e-4);
        EXPECT_EQ(ghost_gap_text(*gap), c.text);
    }
    // Beyond where the ghost rode there is no gap.
    EXPECT_FALSE(ghost_gap_secs(splits, 1000.5, 101));
}

TEST(Ghost, TheFastestEarlierRideAtTheSameDistance) {
    const std::vector<std::vector<float>> rides = {ghost_splits(steady_ride(8.0, 200)),
                                                   ghost_splits(steady_ride(10.0, 50)),
                                                   ghost_splits(steady_ride(9.0, 200))};
    // At 300 m the 10 m/s ride (30 s) is the fastest; past its 500 m, the 9 m/s one.
    EXPECT_EQ(fastest_ghost(rides, 300), 1u);
    EXPECT_EQ(fastest_ghost(rides, 800), 2u);
    EXPECT_FALSE(fastest_ghost(rides, 5000));
}

TEST(Ghost, WhereTheGhostIsAtARidingTime) {
    // 100 m in 10 s, then 100 m in 20 s.
    const std::vector<float> splits = {10, 30};
    const struct {
        double secs;
        std::optional<double> metres;
    } cases[] = {{0, 0.0},          {5, 50.0},   {10, 100.0},
                 {20, 150.0},       {30, 200.0}, {30.5, std::nullopt},
                 {-1, std::nullopt}};
    for (const auto& c : cases) {
        const auto at = ghost_distance_at(splits, c.secs);
        ASSERT_EQ(at.has_value(), c.metres.has_value()) << c.secs;
        if (at) {
            EXPECT_NEAR(*at, *c.metres, 1e-9) << c.secs;
        }
    }
    EXPECT_FALSE(ghost_distance_at({}, 0));
}

TEST(Ghost, OnlyPlausibleSplitsAreKept) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> splits;
        bool plausible;
    } cases[] = {{{}, true},
                 {{10, 20, 20, 31}, true},
                 {{10, 9}, false},
                 {{-1, 5}, false},
                 {{10, nan}, false},
                 {{10, inf}, false},
                 {std::vector<float>(kMaxGhostSplits, 1.0f), true},
                 {std::vector<float>(kMaxGhostSplits + 1, 1.0f), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(plausible_splits(c.splits), c.plausible) << c.splits.size();
    }
}

}  // namespace
}  // namespace pelmora::core
