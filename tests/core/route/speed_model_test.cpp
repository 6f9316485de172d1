// The speed model against the road's own balance: the steady speed for a power and a mass,
// solved here by bisection on P = v·(m·g·(Crr·cos β + sin β)) + ½·ρ·CdA·v³, and the way there.
#include "core/route/speed_model.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora::core {
namespace {

// The power the road asks at speed v, written out from the balance above.
double road_power(double v, double grade, double m) {
    const double beta = std::atan(grade);
    return v * (m * 9.80665 * (0.004 * std::cos(beta) + std::sin(beta))) +
           0.5 * 1.225 * 0.32 * v * v * v;
}

double bisect_speed(double watts, double grade, double m) {
    double lo = 0, hi = 60;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (road_power(mid, grade, m) < watts ? lo : hi) = mid;
    }
    return lo;
}

TEST(SpeedModel, SettlesAtTheSteadySpeedOfTheBalance) {
    struct Case {
        double watts, grade, mass;
    };
    // 200 W with 75 kg + 8 kg on the flat and at 5 %; 150 W and 225 W as the simulated rider.
    const Case cases[] = {{200, 0.0, 83}, {200, 0.05, 83}, {150, 0.0, 85}, {225, 0.05, 85}};
    for (const auto& c : cases) {
        SpeedModel model(c.mass);
        for (int i = 0; i < 4 * 1200; ++i) model.step(c.watts, c.grade);
        const double expected = bisect_speed(c.watts, c.grade, c.mass);
        EXPECT_NEAR(model.speed_mps(), expected, 1e-6) << c.watts << " W at " << c.grade;
        EXPECT_NEAR(steady_power_w(expected, c.grade, c.mass), c.watts, 1e-6);
    }
    // By hand: 200 W for 83 kg on the flat is 9.518 m/s (rolling 31.0 W + air 169.0 W), at
    // 5 % 4.220 m/s (road 43.90 N × v = 185.3 W + air 14.7 W).
    EXPECT_NEAR(bisect_speed(200, 0.0, 83), 9.518, 0.001);
    EXPECT_NEAR(bisect_speed(200, 0.05, 83), 4.220, 0.001);
}

TEST(SpeedModel, StartsAtRestAndApproachesFromBelow) {
    SpeedModel model(83);
    EXPECT_EQ(model.speed_mps(), 0.0);
    // The first quarter second: E = 200 W × 0.25 s = 50 J, v = √(2·50 / 83).
    EXPECT_NEAR(model.step(200, 0.0), std::sqrt(100.0 / 83.0), 1e-12);
    const double steady = bisect_speed(200, 0.0, 83);
    double before = model.speed_mps();
    double at_30s = 0, at_120s = 0;
    for (int i = 2; i <= 4 * 300; ++i) {
        const double v = model.step(200, 0.0);
        EXPECT_GE(v, before);
        EXPECT_LE(v, steady + 1e-9);
        before = v;
        if (i == 4 * 30) at_30s = v;
        if (i == 4 * 120) at_120s = v;
    }
    // A heavy body under a little power: most of the way in half a minute, nearly all in two.
    EXPECT_GT(at_30s, 0.75 * steady);
    EXPECT_LT(at_30s, 0.99 * steady);
    EXPECT_GT(at_120s, 0.99 * steady);
}

TEST(SpeedModel, SlowsToAStopWithoutPowerAndNeverGoesBackwards) {
    SpeedModel model(83);
    model.set_speed(10);
    for (int i = 0; i < 4 * 600; ++i) model.step(0, 0.05);
    EXPECT_EQ(model.speed_mps(), 0.0);
    EXPECT_EQ(model.energy_j(), 0.0);
}

TEST(SpeedModel, NeverFasterThanAHundredKilometresAnHour) {
    // 120 kg down 15 % would roll at about 107 km/h.
    SpeedModel model(120);
    for (int i = 0; i < 4 * 600; ++i) model.step(1000, -0.15);
    EXPECT_NEAR(model.speed_mps(), 100.0 / 3.6, 1e-12);
    // Back on the flat without power it slows at once: nothing was kept beyond the limit.
    model.step(0, 0.0);
    EXPECT_LT(model.speed_mps(), 100.0 / 3.6);
}

}  // namespace
}  // namespace pelmora::core
