/*
 * Checks functions that turn ride readings into what widgets draw: opacities, arc and bar
 * geometry, zone numbers, label text and rounding. Each test passes plain numbers and compares the
 * returned value, with no app or window involved and no state shared between tests. Many cases sit
 * on either side of a threshold or beyond the end of a range, so a shifted limit or a dropped
 * clamp shows up here.
 */
#include "ui/widget_math.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace pelmora::ui {
namespace {

TEST(CoachFlash, FullyVisibleThenFadesOut) {
    EXPECT_FLOAT_EQ(coach_flash_opacity(0), 1);
    EXPECT_FLOAT_EQ(coach_flash_opacity(1.9f), 1);
    // The expected fade lasts 1.575 s and ends at 3.5 s, so it begins at 1.925 s. At 2.7 s, 0.775
    // s of it has passed, which leaves an opacity of about 0.508.
    EXPECT_NEAR(coach_flash_opacity(2.7f), 1 - 0.775 / 1.575, 1e-5);
    EXPECT_EQ(coach_flash_opacity(3.5f), 0);
    EXPECT_EQ(coach_flash_opacity(10), 0);
    EXPECT_FLOAT_EQ(coach_flash_opacity(-1), 1);  // a clock step backwards saturates at 0 s
}

TEST(HrRing, SweepStopsShortOfAFullCircle) {
    const RingSweep full = hr_ring_sweep(100);
    EXPECT_NEAR(full.sweep, 2 * std::numbers::pi / 1.05, 1e-5);
    const RingSweep over = hr_ring_sweep(120);
    EXPECT_EQ(over.sweep, full.sweep);
    EXPECT_EQ(over.segments, full.segments);
    const RingSweep none = hr_ring_sweep(0);
    EXPECT_EQ(none.sweep, 0);
    EXPECT_EQ(none.segments, 48);
}

// The full sweep is about 342.9 degrees, which takes at least 115 pieces of 3 degrees or less, so
// the count must grow with the arc once 48 pieces are too few.
TEST(HrRing, ArcsAreDrawnInPiecesTooShortToSee) {
    // No straight piece spans more than 3 degrees; a short arc still gets 48 of them.
    for (float percent : {1.0f, 10.0f, 40.0f, 75.0f, 100.0f}) {
        const RingSweep ring = hr_ring_sweep(percent);
        EXPECT_GE(ring.segments, 48) << percent;
        EXPECT_LE(ring.sweep / static_cast<float>(ring.segments), 3 * std::numbers::pi / 180)
            << percent;
    }
}

TEST(HrRing, ZoneLabelThresholds) {
    EXPECT_EQ(hr_ring_zone(59.9f), 1);
    EXPECT_EQ(hr_ring_zone(60), 2);
    EXPECT_EQ(hr_ring_zone(89.9f), 4);
    EXPECT_EQ(hr_ring_zone(90), 5);
}

TEST(ZoneBar, ColoursByShareOfTheFilledLength) {
    const ZoneBarRuns half = zone_bar_runs(0.5f, 200);
    EXPECT_FLOAT_EQ(half.end, 100);
    EXPECT_FALSE(half.has_b);
    EXPECT_FALSE(half.has_c);
    // The filled length is 0.81 × 200 = 162, and the later runs start at 50 % and 80 % of that.
    // Measured against the whole bar they would start at 100 and 160 instead.
    const ZoneBarRuns most = zone_bar_runs(0.81f, 200);
    EXPECT_TRUE(most.has_b);
    EXPECT_TRUE(most.has_c);
    EXPECT_FLOAT_EQ(most.b_start, 81);
    EXPECT_FLOAT_EQ(most.c_start, 129.6f);
    EXPECT_FLOAT_EQ(zone_bar_runs(3, 200).end, 200);
    EXPECT_FLOAT_EQ(zone_bar_runs(-1, 200).end, 0);
}

TEST(PowerCard, PercentOfFtpAndArrow) {
    EXPECT_EQ(power_of_ftp_text(250, 0), "0% of FTP ");
    EXPECT_EQ(power_of_ftp_text(250, 250), "100% of FTP \u2191");
    EXPECT_EQ(power_of_ftp_text(248, 250), "99% of FTP ");
    EXPECT_EQ(watts_per_kg_text(250.0f, 72.0f), "3.5 W/kg");  // 3.47
    EXPECT_EQ(watts_per_kg_text(243.0f, 72.0f), "3.4 W/kg");  // 3.375
    EXPECT_EQ(watts_per_kg_text(std::nullopt, 72.0f), "-- W/kg");
    EXPECT_EQ(watts_per_kg_text(250.0f, 0.0f), "-- W/kg");
}

TEST(CadenceCard, RatioOfPowerToTargetWithin0To200Percent) {
    EXPECT_FLOAT_EQ(cadence_card_ratio(300, 200), 150);
    EXPECT_FLOAT_EQ(cadence_card_ratio(500, 200), 200);
    EXPECT_FLOAT_EQ(cadence_card_ratio(-20, 200), 0);
    EXPECT_FLOAT_EQ(cadence_card_ratio(300, 0), 0);  // no target to compare with
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
    EXPECT_EQ(round_half_away(89.5f), 90);
    EXPECT_EQ(round_half_away(89.49f), 89);
    // This is the telling case: rounding halves to even, or adding 0.5 and taking the floor, would
    // give 0 here, yet both agree with 90 for 89.5.
    EXPECT_EQ(round_half_away(-0.5f), -1);
}

TEST(TargetDeviation, FivePercentIsOnTargetTenIsNear) {
    // Both limits are inclusive and are measured against the target: for 200 W, 210 is exactly 5 %
    // away and 211 is 5.5 %, while 180 is exactly 10 % and 179 is 10.5 %. A zero target counts as
    // off.
    const struct {
        float power, target;
        TargetDeviation expected;
    } cases[] = {
        {200, 200, TargetDeviation::on_target}, {210, 200, TargetDeviation::on_target},
        {190, 200, TargetDeviation::on_target}, {211, 200, TargetDeviation::near},
        {180, 200, TargetDeviation::near},      {179, 200, TargetDeviation::off},
        {300, 200, TargetDeviation::off},       {0, 200, TargetDeviation::off},
        {50, 0, TargetDeviation::off},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(target_deviation(c.power, c.target), c.expected) << c.power << " / " << c.target;
    }
}

}  // namespace
}  // namespace pelmora::ui
