// Power match and comfort on their own, fed quarter-second samples worked out by hand.
#include "app/ride/erg_adjust.hpp"

#include <gtest/gtest.h>

namespace pelmora::app {
namespace {

using std::chrono::milliseconds;

struct ErgFeed {
    ErgAdjust erg;
    milliseconds at{0};

    // `secs` of samples at this target, meter and cadence.
    void ride(double secs, std::uint16_t target, std::optional<float> meter,
              std::optional<float> cadence = 90.0f) {
        for (int i = 0; i < static_cast<int>(secs * 4); ++i) {
            at += milliseconds(250);
            erg.sample({at, 0.25, target, meter.has_value(), meter.value_or(0), cadence.has_value(),
                        cadence.value_or(0)});
        }
    }
};

TEST(ErgAdjustMatch, LearnsOnlyAfterTenSteadySecondsAndByATenthOfTheError) {
    ErgFeed f;
    f.ride(10, 200, 190.0f);
    // At 10.0 s the target has held 9.75 s since its first sample: nothing learnt yet.
    EXPECT_TRUE(f.erg.power_match());
    EXPECT_EQ(f.erg.watts(200), 200);
    f.ride(1, 200, 190.0f);  // 11 s: one step, 0.1 × (200 − 190) = 1 W
    EXPECT_DOUBLE_EQ(f.erg.offset_w(), 1.0);
    EXPECT_EQ(f.erg.watts(200), 201);
    f.ride(1, 200, 198.5f);  // the 10-s average is still more than 2 W short
    EXPECT_GT(f.erg.offset_w(), 1.0);
    // Within 2 W: the offset stays.
    ErgFeed g;
    g.ride(30, 200, 198.5f);
    EXPECT_DOUBLE_EQ(g.erg.offset_w(), 0.0);
}

TEST(ErgAdjustMatch, TheOffsetIsBoundedAndSurvivesTargetChangesAndShortDrops) {
    ErgFeed f;
    f.ride(200, 100, 10.0f);  // a meter far off: 25 % of 100 W at most
    EXPECT_DOUBLE_EQ(f.erg.offset_w(), 25.0);
    ErgFeed big;
    big.ride(300, 800, 100.0f);  // 25 % would be 200 W: 100 W at most
    EXPECT_DOUBLE_EQ(big.erg.offset_w(), 100.0);
    EXPECT_EQ(big.erg.watts(800), 900);

    f.ride(1, 120, 95.0f);  // a new target keeps the offset
    EXPECT_EQ(f.erg.watts(120), 145);
    f.ride(3, 120, std::nullopt);  // 3 s without the meter: kept
    EXPECT_EQ(f.erg.watts(120), 145);
    f.ride(0.5, 120, std::nullopt);  // longer: the plain target, from 0 again
    EXPECT_FALSE(f.erg.power_match());
    EXPECT_EQ(f.erg.watts(120), 120);
    f.ride(1, 120, 118.0f);
    EXPECT_TRUE(f.erg.power_match());
    EXPECT_DOUBLE_EQ(f.erg.offset_w(), 0.0);
}

TEST(ErgAdjustMatch, WhatIsSentStaysWithinTheBoundsOfTheTargetNow) {
    // An offset learnt at one target, then a new target: the trainer gets the new target
    // with the offset held to 25 % of it (and 100 W), never below 0.
    struct Case {
        std::uint16_t learnt_at, meter;
        double learnt;  // the offset learnt: 25 % of the first target, or 100 W
        std::uint16_t target, sent;
    };
    const Case cases[] = {
        {300, 225, 75, 100, 125},  // a meter 25 % low: 100 + 25, not 100 + 75
        {400, 600, -100, 60, 45},  // a meter reading high: 60 − 15, not 0
        {100, 10, 25, 0, 0},       // a 0 W target is 0 W
        {800, 100, 100, 1000, 1100},
    };
    for (const auto& c : cases) {
        ErgFeed f;
        f.ride(300, c.learnt_at, static_cast<float>(c.meter));
        ASSERT_DOUBLE_EQ(f.erg.offset_w(), c.learnt) << c.learnt_at;
        f.ride(0.25, c.target, static_cast<float>(c.target));
        EXPECT_EQ(f.erg.watts(c.target), c.sent) << c.learnt_at << " then " << c.target;
        // Kept across the change: back at the first target, the whole offset again.
        f.ride(0.25, c.learnt_at, static_cast<float>(c.meter));
        EXPECT_EQ(f.erg.watts(c.learnt_at), c.learnt_at + c.learnt) << c.learnt_at;
    }
}

TEST(ErgAdjustComfort, EasesAfterThreeLowSecondsAndStepsBackOverFive) {
    ErgFeed f;
    f.ride(20, 200, std::nullopt, 85.0f);
    f.ride(2.75, 200, std::nullopt, 35.0f);
    EXPECT_FALSE(f.erg.easing());
    EXPECT_EQ(f.erg.watts(200), 200);
    f.ride(0.25, 200, std::nullopt, 35.0f);  // 3 s under 40 rpm
    EXPECT_TRUE(f.erg.easing());
    EXPECT_EQ(f.erg.watts(200), 100);
    EXPECT_EQ(f.erg.watts(80), 50);       // at least 50 W
    EXPECT_EQ(f.erg.watts(40), 40);       // never above the target itself
    f.ride(5, 200, std::nullopt, 50.0f);  // between 40 and 60: still easing
    EXPECT_TRUE(f.erg.easing());
    // Spun up: 100 W, then 120, 140, 160, 180 and 200 W, a step a second.
    f.ride(0.25, 200, std::nullopt, 75.0f);
    EXPECT_FALSE(f.erg.easing());
    const std::uint16_t steps[] = {100, 120, 140, 160, 180, 200};
    for (std::uint16_t expected : steps) {
        EXPECT_EQ(f.erg.watts(200), expected);
        f.ride(1, 200, std::nullopt, 75.0f);
    }
    EXPECT_EQ(f.erg.watts(200), 200);
    // Unknown cadence (no device reports it) never eases.
    f.ride(10, 200, std::nullopt, std::nullopt);
    EXPECT_FALSE(f.erg.easing());
}

TEST(ErgAdjustComfort, ARampTestIsNeverEased) {
    ErgFeed f{ErgAdjust(false)};
    f.ride(10, 300, std::nullopt, 20.0f);
    EXPECT_FALSE(f.erg.easing());
    EXPECT_EQ(f.erg.watts(300), 300);
}

}  // namespace
}  // namespace pelmora::app
