// Critical power and W′ fitted to the work–time model, against figures worked out by hand
// from `work = CP · t + W′`.
#include "core/analysis/critical_power.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::core {
namespace {

TEST(CriticalPower, TwoPointsGiveTheLineThroughThem) {
    // Work 79 200 J at 180 s and 216 800 J at 600 s: CP = 137 600 / 420 = 327.62 W,
    // W′ = 79 200 − 180 · CP = 20 228.6 J.
    const std::vector<CurvePoint> curve{{180, 440.0f}, {600, 361.0f + 1.0f / 3.0f}};
    const auto fit = fit_critical_power(curve);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->cp_watts, 327.62f, 0.01f);
    EXPECT_NEAR(fit->w_prime_joules, 20228.6f, 0.1f);
    EXPECT_NEAR(model_power(*fit, 180.0f), 440.0f, 0.01f);
}

TEST(CriticalPower, LeastSquaresOverTheTwoToTwentyMinutePoints) {
    // Points 120/300/600/1200 s at 500/380/330/300 W: work 60 000, 114 000, 198 000,
    // 360 000 J. n = 4, Σt = 2220, Σw = 732 000, Σt² = 1 904 400, Σtw = 592 200 000:
    // CP = (4 · Σtw − Σt · Σw) / (4 · Σt² − Σt²) = 743 760 000 / 2 689 200 = 276.573 W,
    // W′ = (Σw − CP · Σt) / 4 = 29 502.0 J. The 1-minute and 30-minute points stay out.
    const std::vector<CurvePoint> curve{{60, 700.0f},  {120, 500.0f},  {300, 380.0f},
                                        {600, 330.0f}, {1200, 300.0f}, {1800, 280.0f}};
    const auto fit = fit_critical_power(curve);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->cp_watts, 276.573f, 0.001f);
    EXPECT_NEAR(fit->w_prime_joules, 29502.0f, 0.5f);

    // A least-squares line leaves residuals that sum to 0 and do not lean with time.
    double sum = 0, leaning = 0;
    for (const CurvePoint& p : curve) {
        if (p.secs < 120 || p.secs > 1200) continue;
        const double residual = static_cast<double>(p.watts) * p.secs -
                                (static_cast<double>(fit->cp_watts) * p.secs + fit->w_prime_joules);
        sum += residual;
        leaning += residual * p.secs;
    }
    EXPECT_NEAR(sum, 0.0, 2.0);
    EXPECT_NEAR(leaning / 1e6, 0.0, 2.0);
}

TEST(CriticalPower, NoFitWithoutTwoPointsOrWithoutAPhysicalModel) {
    struct Case {
        const char* what;
        std::vector<CurvePoint> curve;
    };
    const std::vector<Case> cases{
        {"empty curve", {}},
        {"only short efforts", {{5, 900.0f}, {60, 600.0f}}},
        {"one point in the window", {{60, 600.0f}, {300, 350.0f}, {1800, 280.0f}}},
        // Power that rises with duration gives a negative W′.
        {"rising power", {{120, 300.0f}, {600, 320.0f}}},
    };
    for (const Case& c : cases) EXPECT_FALSE(fit_critical_power(c.curve)) << c.what;
}

TEST(CriticalPower, SuggestedAsTheProfileKeepsThemWhenTheyDiffer) {
    // 327.62 W and 20 228.6 J are offered as 328 W and 20.2 kJ.
    const std::vector<CurvePoint> curve{{180, 440.0f}, {600, 361.0f + 1.0f / 3.0f}};
    const auto offered = suggest_critical_power(curve, {250, 20000});
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered, (CpValues{328, 20200}));
    EXPECT_FALSE(suggest_critical_power(curve, {328, 20200}));
    EXPECT_FALSE(suggest_critical_power(std::vector<CurvePoint>{{60, 600.0f}}, {250, 20000}));
}

}  // namespace
}  // namespace pelmora::core
