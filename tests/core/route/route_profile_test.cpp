// The ridden profile: 10-m samples, the 50-m moving average, grades within −15…+20 %, ascent
// and descent, against profiles whose figures are plain on paper.
#include "core/route/route_profile.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pelmora::core {
namespace {

// A route with the file's own distances: (distance, elevation) pairs along the equator.
Route route_of(const std::vector<std::pair<double, double>>& at, const char* name = "r") {
    std::vector<RawRoutePoint> raw;
    for (const auto& [d, e] : at) raw.push_back({0.0, d / 111194.92664, e, d});
    auto route = make_route(name, raw);
    EXPECT_TRUE(route) << route.error();
    return std::move(route).value();
}

// Flat, climb 50 m at 10 %, flat, down 30 m at 10 %, flat, climb 20 m at 10 %, flat.
const std::vector<std::pair<double, double>> kThreeHills = {{0, 100},    {500, 100},  {1000, 150},
                                                            {1500, 150}, {1800, 120}, {2300, 120},
                                                            {2500, 140}, {3000, 140}};

TEST(RouteProfile, SmoothingOfAStepIsAFiveSampleRamp) {
    const std::vector<double> step = {0, 0, 0, 0, 0, 10, 10, 10, 10, 10};
    const std::vector<double> expected = {0, 0, 0, 2, 4, 6, 8, 10, 10, 10};
    const auto smoothed = smooth_elevations(step, kProfileSmoothHalf);
    ASSERT_EQ(smoothed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(smoothed[i], expected[i], 1e-12) << i;
    // Near the ends the window shrinks on both sides alike: a steady slope keeps its grade.
    const std::vector<double> slope = {3, 6, 9, 12, 15};
    const auto slope_smoothed = smooth_elevations(slope, kProfileSmoothHalf);
    for (std::size_t i = 0; i < slope.size(); ++i) EXPECT_NEAR(slope_smoothed[i], slope[i], 1e-12);
    const std::vector<double> bump = {0, 5, 0};
    EXPECT_NEAR(smooth_elevations(bump, kProfileSmoothHalf)[1], 5.0 / 3.0, 1e-12);
}

TEST(RouteProfile, AscentAndDescentOfExactClimbs) {
    const auto profile = make_profile(route_of(kThreeHills));
    EXPECT_NEAR(profile.length_m, 3000.0, 1e-9);
    ASSERT_EQ(profile.distance_m.size(), 301u);
    EXPECT_NEAR(profile.ascent_m, 70.0, 1e-9);
    EXPECT_NEAR(profile.descent_m, 30.0, 1e-9);
    EXPECT_NEAR(profile.ascent_from(0), 70.0, 1e-9);
    EXPECT_NEAR(profile.ascent_from(750), 45.0, 1e-9);
    EXPECT_NEAR(profile.ascent_from(2000), 20.0, 1e-9);
    EXPECT_NEAR(profile.ascent_from(3000), 0.0, 1e-9);
}

TEST(RouteProfile, GradesAndElevationsAlongTheRoad) {
    const auto profile = make_profile(route_of(kThreeHills));
    struct Case {
        double at, grade, elevation;
    };
    // Away from the corners the average of a straight line is the line itself.
    const Case cases[] = {{250, 0.0, 100},    {750, 0.10, 125},  {1250, 0.0, 150},
                          {1650, -0.10, 135}, {2400, 0.10, 130}, {2900, 0.0, 140}};
    for (const auto& c : cases) {
        EXPECT_NEAR(profile.grade_at(c.at), c.grade, 1e-9) << c.at;
        EXPECT_NEAR(profile.elevation_at(c.at), c.elevation, 1e-9) << c.at;
    }
    // Within 20 m of a corner the average rounds it off: 10 m past the foot of the first
    // climb the samples at 490…530 m are 100, 100, 101, 102, 103: 101.2 m.
    EXPECT_NEAR(profile.elevation_at(510), 101.2, 1e-9);
}

TEST(RouteProfile, GradesAreHeldWithinTheTrainersRange) {
    // 60 m up in 200 m (30 %), then 100 m down in 400 m (25 %).
    const auto profile =
        make_profile(route_of({{0, 0}, {500, 0}, {700, 60}, {1200, 60}, {1600, -40}, {2000, -40}}));
    EXPECT_NEAR(profile.grade_at(600), 0.20, 1e-12);
    EXPECT_NEAR(profile.grade_at(1400), -0.15, 1e-12);
    // Ascent and descent are the road's, not the trainer's.
    EXPECT_NEAR(profile.ascent_m, 60.0, 1e-9);
    EXPECT_NEAR(profile.descent_m, 100.0, 1e-9);
}

TEST(RouteProfile, ALastShortStepKeepsItsOwnLength) {
    // 1005 m rising 1 % all the way: samples at 0…1000 m and 1005 m.
    const auto profile = make_profile(route_of({{0, 0}, {1005, 10.05}}));
    ASSERT_EQ(profile.distance_m.size(), 102u);
    EXPECT_DOUBLE_EQ(profile.distance_m.back(), 1005.0);
    ASSERT_EQ(profile.grade.size(), 101u);
    EXPECT_NEAR(profile.grade[50], 0.01, 1e-12);
    EXPECT_NEAR(profile.resampled_m.back(), 10.05, 1e-12);
}

TEST(RouteProfile, TheDigestKnowsTheRoadNotTheFile) {
    const auto plain = make_profile(route_of(kThreeHills, "Three hills"));
    auto denser = kThreeHills;
    denser.insert(denser.begin() + 1, {250, 100});  // a point on the same straight road
    const auto same = make_profile(route_of(denser, "Another name"));
    auto higher = kThreeHills;
    higher[3].second = 151;
    const auto other = make_profile(route_of(higher));
    EXPECT_EQ(plain.digest.size(), 16u);
    EXPECT_EQ(plain.digest, same.digest);
    EXPECT_NE(plain.digest, other.digest);
}

TEST(RoutePlace, BetweenTheRoutesPoints) {
    const auto route = make_route(
        "corner", {{0, 0, 1.0, 0.0}, {0, 0.001, 1.0, 100.0}, {0.001, 0.001, 1.0, 200.0}});
    ASSERT_TRUE(route);
    const auto mid = place_at(*route, 150);
    EXPECT_NEAR(mid.lat_deg, 0.0005, 1e-12);
    EXPECT_NEAR(mid.lon_deg, 0.001, 1e-12);
    EXPECT_NEAR(place_at(*route, -5).lon_deg, 0.0, 1e-12);
    EXPECT_NEAR(place_at(*route, 500).lat_deg, 0.001, 1e-12);
}

}  // namespace
}  // namespace pelmora::core
