// A ride's figures against values worked out by hand: 10 min at 200 W then 10 min at 300 W
// for a rider with FTP 250, a pause that is neither in the curve nor in NP, and the training
// load of a fixed series of days.
#include "core/analysis/ride_analysis.hpp"
#include "core/analysis/ftp_estimate.hpp"
#include "core/analysis/power_curve.hpp"
#include "core/analysis/ride_metrics.hpp"
#include "core/analysis/training_load.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora::core {
namespace {

using namespace std::chrono;

std::vector<SecondSample> steady(std::vector<std::pair<int, float>> blocks, std::uint16_t bpm = 0) {
    std::vector<SecondSample> out;
    for (const auto& [secs, watts] : blocks) {
        for (int i = 0; i < secs; ++i) out.push_back({watts, bpm});
    }
    return out;
}

std::vector<float> watts_of(const std::vector<SecondSample>& s) {
    std::vector<float> out;
    for (const auto& x : s) out.push_back(x.watts);
    return out;
}

float curve_at(const std::vector<CurvePoint>& curve, std::uint32_t secs) {
    for (const auto& p : curve) {
        if (p.secs == secs) return p.watts;
    }
    ADD_FAILURE() << "no point at " << secs << " s";
    return -1;
}

TEST(RideAnalysis, TwoSteadyBlocksOnPaper) {
    // NP: 571 rolling averages of 200 W, 571 of 300 W and 29 in between (200 + 100 k / 30):
    // ((571 × 200⁴ + 571 × 300⁴ + Σ) / 1171)^¼ = 263.7 W. IF = 263.7 / 250 = 1.055;
    // TSS = 1200 × 263.7 × 1.055 / (250 × 3600) × 100 = 37.1.
    const auto ride = steady({{600, 200.0f}, {600, 300.0f}}, 150);
    const RideMetrics m = ride_metrics(ride, 250, 190);
    EXPECT_EQ(m.riding_secs, 1200u);
    EXPECT_FLOAT_EQ(m.avg_power_w, 250.0f);
    EXPECT_NEAR(m.normalized_power_w, 263.7f, 0.1f);
    ASSERT_TRUE(m.intensity_factor && m.training_stress);
    EXPECT_NEAR(*m.intensity_factor, 1.055f, 0.001f);
    EXPECT_NEAR(*m.training_stress, 37.1f, 0.1f);
    EXPECT_NEAR(m.work_kj, 300.0f, 0.01f);  // 250 W × 1200 s
    EXPECT_NEAR(*m.variability_index, 263.7f / 250.0f, 0.001f);
    EXPECT_NEAR(*m.efficiency_factor, 263.7f / 150.0f, 0.001f);
    // 200 W is 80 % of FTP (Tempo), 300 W 120 % (VO2 max); 150 bpm of 190 (79 %) is zone 3.
    const std::array<std::uint32_t, 7> zones{0, 0, 600, 0, 600, 0, 0};
    EXPECT_EQ(m.secs_in_power_zone, zones);
    EXPECT_EQ(m.secs_in_hr_zone[2], 1200u);

    const auto curve = power_curve(watts_of(ride));
    EXPECT_FLOAT_EQ(curve_at(curve, 300), 300.0f);   // any 5 min of the second block
    EXPECT_FLOAT_EQ(curve_at(curve, 1200), 250.0f);  // the whole ride
    EXPECT_FLOAT_EQ(curve_at(curve, 900), (300 * 600 + 200 * 300) / 900.0f);
    EXPECT_EQ(curve.back().secs, 1200u);  // nothing longer than the ride
}

TEST(RideAnalysis, APauseIsNeitherInTheCurveNorInNormalizedPower) {
    // The samples are riding seconds: a pause between two 5-minute blocks adds no seconds, so
    // the ride is the same 10 minutes whether it was paused or not.
    const auto ridden = steady({{300, 180.0f}, {300, 220.0f}});
    EXPECT_EQ(power_curve(watts_of(ridden)).back().secs, 600u);
    const RideMetrics m = ride_metrics(ridden, 200, 190);
    EXPECT_FLOAT_EQ(m.avg_power_w, 200.0f);
    EXPECT_FALSE(m.efficiency_factor);  // no heart rate
    // A silent power meter's seconds count as 0 W: they are ridden, not paused.
    auto silent = ridden;
    for (int i = 0; i < 60; ++i) silent[static_cast<std::size_t>(i)].watts = 0;
    EXPECT_LT(ride_metrics(silent, 200, 190).normalized_power_w, m.normalized_power_w);
}

TEST(RideAnalysis, ShortRidesAndZoneEdges) {
    // Under 30 s NP is the average power.
    EXPECT_FLOAT_EQ(normalized_power(std::vector<float>{100, 200, 300}), 200.0f);
    EXPECT_EQ(normalized_power({}), 0.0f);
    const struct {
        float watts;
        int zone;
    } edges[] = {{110, 1}, {111, 2}, {150, 2}, {151, 3}, {180, 3}, {181, 4},
                 {210, 4}, {211, 5}, {240, 5}, {241, 6}, {300, 6}, {301, 7}};
    for (const auto& e : edges) EXPECT_EQ(power_zone_of(e.watts, 200), e.zone) << e.watts;
    // Without an FTP there is no intensity or stress to give.
    const RideMetrics m = ride_metrics(steady({{60, 100.0f}}), 0, 190);
    EXPECT_FALSE(m.intensity_factor);
    EXPECT_FALSE(m.training_stress);
}

TEST(RideAnalysis, BestOfSeveralCurves) {
    const std::vector<std::vector<CurvePoint>> curves = {{{1, 500}, {5, 400}},
                                                         {{1, 450}, {5, 420}, {10, 380}}};
    EXPECT_EQ(best_of(curves), (std::vector<CurvePoint>{{1, 500}, {5, 420}, {10, 380}}));
}

TEST(RideAnalysis, TargetsAsRunsOfRidingSeconds) {
    core::RideTrack track;
    const std::optional<std::uint16_t> targets[] = {100, 100, std::nullopt, 100, 120, 120};
    for (const auto& t : targets) {
        core::RideSample s;
        s.target_power_w = t;
        track.samples.push_back(s);
    }
    EXPECT_EQ(core::target_runs_of(track),
              (std::vector<core::TargetRun>{{0, 2, 100}, {3, 1, 100}, {4, 2, 120}}));
}

TEST(TrainingLoad, ADailyHundredForSixWeeks) {
    // 100 each day for 42 days: fitness 100 (1 − (41/42)^42) = 63.65, fatigue 100 (1 −
    // (6/7)^42) = 99.85; form is the day before's fitness minus its fatigue.
    const sys_days first = year(2026) / 1 / 1;
    std::vector<DatedStress> rides;
    for (int d = 0; d < 42; ++d) rides.push_back({first + days(d), 100});
    const auto load = training_load(rides, first, first + days(43));
    ASSERT_EQ(load.size(), 44u);
    EXPECT_NEAR(load[41].fitness, 63.7f, 0.1f);
    EXPECT_NEAR(load[41].fatigue, 99.85f, 0.01f);
    EXPECT_NEAR(load[0].form, 0.0f, 1e-6f);
    EXPECT_NEAR(load[1].form, 100.0f / 42 - 100.0f / 7, 1e-4f);
    // A day off: no stress, both fall, and form shows yesterday's balance.
    EXPECT_EQ(load[42].stress, 0.0f);
    EXPECT_LT(load[42].fitness, load[41].fitness);
    EXPECT_FLOAT_EQ(load[42].form, load[41].fitness - load[41].fatigue);
    // Two rides on one day add up.
    const DatedStress twice[] = {{first, 40}, {first, 60}};
    EXPECT_FLOAT_EQ(training_load(twice, first, first)[0].stress, 100.0f);
}

TEST(FtpEstimate, OfferedOnlyWhenTheRidesSayMoreThanThreePercentOtherwise) {
    const sys_days today = year(2026) / 12 / 15;
    const auto effort = [](sys_days day, float w20) {
        return DatedCurve{day, {{60, w20 + 80}, {1200, w20}}};
    };
    // Best 20 min 276 W on Dec 3: 95 % is 262 W.
    const std::vector<DatedCurve> rides = {effort(today - days(12), 276),
                                           effort(today - days(2), 250),
                                           effort(today - days(50), 320)};  // too long ago
    const auto offered = suggest_ftp(rides, today, 240);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->ftp, 262);
    EXPECT_FLOAT_EQ(offered->best_20min_w, 276.0f);
    EXPECT_EQ(offered->on, sys_days(year(2026) / 12 / 3));
    EXPECT_FALSE(suggest_ftp(rides, today, 260));  // 262 is within 3 % of 260
    EXPECT_FALSE(suggest_ftp(rides, today, 270));
    EXPECT_TRUE(suggest_ftp(rides, today, 250));  // 4.8 % above
    EXPECT_FALSE(suggest_ftp({}, today, 250));
    EXPECT_EQ(ramp_test_ftp(400), 300);
}

}  // namespace
}  // namespace pelmora::core
