// A route from a file's points: great-circle distances, merged near-duplicates, filled
// elevations, loops and the limits, against figures worked out by hand.
#include "core/route/route.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace pelmora::core {
namespace {

TEST(Haversine, KnownDistances) {
    struct Case {
        double lat1, lon1, lat2, lon2, metres;
    };
    // One degree of a great circle is R·π/180; a quarter of it R·π/2; at 60° north one degree
    // of longitude is 2R·asin(½·sin 0.5°) along the great circle.
    const Case cases[] = {
        {0, 0, 0, 1, 111194.92664},        {0, 0, 1, 0, 111194.92664},
        {0, 0, 90, 0, 10007543.39801},     {60, 0, 60, 1, 55596.93407},
        {-33.5, 151.0, -33.5, 151.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(haversine_m(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, 1e-4)
            << c.lat1 << "," << c.lon1 << " → " << c.lat2 << "," << c.lon2;
}

// Points along the equator every `step_deg` of longitude.
std::vector<RawRoutePoint> equator_points(int count, double step_deg) {
    std::vector<RawRoutePoint> raw;
    for (int i = 0; i < count; ++i) raw.push_back({0.0, i * step_deg, 100.0, {}});
    return raw;
}

TEST(MakeRoute, DistanceIsTheSumOfGreatCircleSteps) {
    const auto route = make_route("equator", equator_points(11, 0.001));
    ASSERT_TRUE(route) << route.error();
    ASSERT_EQ(route->points.size(), 11u);
    // Ten steps of 0.001° on the equator: 10 × 111.19492664 m.
    EXPECT_NEAR(route->length_m(), 1111.9492664, 1e-6);
    EXPECT_NEAR(route->points[3].distance_m, 333.58477993, 1e-6);
    EXPECT_TRUE(route->has_elevation);
}

TEST(MakeRoute, PointsCloserThanHalfAMetreAreMerged) {
    // 0.000004° on the equator is 0.445 m: the second point goes, the third (0.89 m) stays.
    std::vector<RawRoutePoint> raw = {
        {0, 0.0, 10.0, {}}, {0, 0.000004, 11.0, {}}, {0, 0.000008, 12.0, {}}, {0, 0.001, 13.0, {}}};
    const auto route = make_route("close", raw);
    ASSERT_TRUE(route) << route.error();
    ASSERT_EQ(route->points.size(), 3u);
    EXPECT_DOUBLE_EQ(route->points[1].elevation_m, 12.0);
    EXPECT_NEAR(route->points[1].distance_m, 0.88955941, 1e-6);
}

TEST(MakeRoute, MissingElevationsComeFromTheNeighbours) {
    std::vector<RawRoutePoint> raw = {{0, 0, {}, 0.0},
                                      {0, 0.001, 10.0, 100.0},
                                      {0, 0.002, {}, 150.0},
                                      {0, 0.003, 30.0, 200.0},
                                      {0, 0.004, {}, 300.0}};
    const auto route = make_route("gaps", raw);
    ASSERT_TRUE(route) << route.error();
    ASSERT_EQ(route->points.size(), 5u);
    EXPECT_DOUBLE_EQ(route->points[0].elevation_m, 10.0);  // before the first known one
    EXPECT_DOUBLE_EQ(route->points[2].elevation_m, 20.0);  // halfway between 10 and 30
    EXPECT_DOUBLE_EQ(route->points[4].elevation_m, 30.0);  // after the last known one
    EXPECT_TRUE(route->has_elevation);
    // The file's own distances are used as they are.
    EXPECT_DOUBLE_EQ(route->length_m(), 300.0);
}

TEST(MakeRoute, NoElevationAtAllRidesFlat) {
    auto raw = equator_points(3, 0.001);
    for (auto& p : raw) p.elevation_m.reset();
    const auto route = make_route("flat", raw);
    ASSERT_TRUE(route) << route.error();
    EXPECT_FALSE(route->has_elevation);
    for (const auto& p : route->points) EXPECT_EQ(p.elevation_m, 0.0);
}

TEST(MakeRoute, FallsBackToGreatCircleWhenFileDistancesGoBackwards) {
    std::vector<RawRoutePoint> raw = {
        {0, 0, 1.0, 0.0}, {0, 0.001, 1.0, 500.0}, {0, 0.002, 1.0, 40.0}};
    const auto route = make_route("backwards", raw);
    ASSERT_TRUE(route) << route.error();
    EXPECT_NEAR(route->length_m(), 2 * 111.19492664, 1e-6);
}

TEST(MakeRoute, RefusesWhatMakesNoRoute) {
    struct Case {
        std::vector<RawRoutePoint> raw;
        const char* error;
    };
    const Case cases[] = {
        {{}, "Route has fewer than two points"},
        {{{0, 0, {}, {}}}, "Route has fewer than two points"},
        {{{0, 0, {}, {}}, {0, 0.000001, {}, {}}}, "Route has fewer than two distinct points"},
        {{{91, 0, {}, {}}, {0, 0, {}, {}}}, "Point 1 has no valid latitude/longitude"},
        {{{0, 0, {}, {}}, {0, NAN, {}, {}}}, "Point 2 has no valid latitude/longitude"},
        {{{0, 0, INFINITY, {}}, {0, 1, {}, {}}}, "Point 1 has an invalid elevation"},
        // 10° of the equator is 1112 km.
        {{{0, 0, {}, {}}, {0, 10, {}, {}}}, "Route is longer than the 1000 km limit"},
        {{{0, 0, {}, 0.0}, {0, 0.001, {}, 1000001.0}}, "Route is longer than the 1000 km limit"},
    };
    for (const auto& c : cases) {
        const auto route = make_route("bad", c.raw);
        ASSERT_FALSE(route) << c.error;
        EXPECT_EQ(route.error(), c.error);
    }
}

TEST(MakeRoute, AnEndWithinFiftyMetresOfTheStartIsALoop) {
    // A square of 0.002° sides on the equator, ending short of its start by `gap_deg`.
    auto square = [](double gap_deg) {
        return std::vector<RawRoutePoint>{{0, 0, {}, {}},
                                          {0, 0.002, {}, {}},
                                          {0.002, 0.002, {}, {}},
                                          {0.002, 0, {}, {}},
                                          {gap_deg, 0, {}, {}}};
    };
    // 0.0004° is 44.5 m, 0.0005° is 55.6 m.
    EXPECT_TRUE(make_route("loop", square(0.0004))->is_loop());
    EXPECT_FALSE(make_route("open", square(0.0005))->is_loop());
    EXPECT_FALSE(make_route("line", equator_points(5, 0.001))->is_loop());
}

}  // namespace
}  // namespace pelmora::core
