/*
 * Runs the ride coach frame by frame on a simulated clock and checks which cue it raises and when.
 * Each frame feeds readings to the step function, which lets a timer grow while a condition such
 * as low power lasts and raises a cue once it has lasted long enough. A raised cue clears the
 * timers, stays visible for 3.5 s and holds back the next one for twelve seconds. Because this
 * state lives in the coach between frames, tests that reuse one ride depend on the order of their
 * steps.
 */
#include "core/ride_coach.hpp"

#include <gtest/gtest.h>

namespace pelmora::core {
namespace {

using namespace std::chrono_literals;

// Has to match the dt set in the ride below, since clock and timers advance separately. A quarter
// is exact in binary, so 20 frames add up to exactly 5 s and the frame counts can be compared for
// equality.
constexpr auto kFrame = 250ms;

// A rider in the middle of a ride, coached four times a second.
struct Ride {
    Ride() {
        in.now = core::MonotonicClock::time_point(1000h);
        // Well past the warm-up, which ends at 45 s. Running frames does not advance this value or
        // the wall clock, so a test stays at its moment of the ride and on the same message
        // variants.
        in.elapsed_secs = 600;
        in.dt = 0.25f;
        in.wall_ms = 1'200'000;  // a multiple of 4 and of 3: the first variant of every group
    }

    // Runs `count` frames; returns how many frames ran until a cue was raised (counting that
    // frame), or none when no cue was raised.
    std::optional<int> frames(int count) {
        for (int i = 1; i <= count; ++i) {
            in.now += kFrame;
            // A cue is recognised by its time stamp, not its text: the clock moves on every frame,
            // so even a repeated message changes the stamp.
            const auto before = coach.last_cue_at;
            offered = coach_step(coach, in);
            if (coach.last_cue_at != before) return i;
        }
        return std::nullopt;
    }

    RideCoach coach;
    CoachInput in;
    std::optional<CoachCue> offered;
};

TEST(RideCoach, NothingDuringTheWarmUp) {
    struct Case {
        std::uint64_t elapsed;
        float expected_under;
    };
    for (const Case& c : {Case{44, 0.0f}, Case{45, 0.25f}}) {
        Ride r;
        r.in.elapsed_secs = c.elapsed;
        r.in.target_power_w = 200.0f;
        r.in.power_w = 0.0f;
        r.in.cadence_rpm = 90.0f;
        // At 44 s even 400 frames, or 100 s of pedalling at 0 W, raise nothing and leave the timer
        // at 0. At 45 s a single frame already counts its 0.25 s.
        if (c.elapsed == 44)
            EXPECT_EQ(r.frames(400), std::nullopt);
        else
            r.frames(1);
        EXPECT_FLOAT_EQ(r.coach.under_power_secs, c.expected_under) << c.elapsed;
    }
}

TEST(RideCoach, PowerAgainstTheTarget) {
    struct Case {
        float power;
        float cadence;
        std::string_view message;
        CueTone tone;
    };
    // With a 200 W target, 160 W is too low and 240 W too high. Cadence then picks the wording:
    // too little power at 60 rpm asks for faster legs rather than more force.
    const Case cases[] = {
        {160.0f, 90.0f, "Push harder", CueTone::encourage},
        {160.0f, 60.0f, "Spin faster", CueTone::cadence},
        {240.0f, 90.0f, "Ease off", CueTone::ease},
        {240.0f, 105.0f, "Take it easy \u2014 smooth it out", CueTone::ease},
        {240.0f, 100.0f, "Ease off", CueTone::ease},  // only above 100 rpm
    };
    for (const Case& c : cases) {
        Ride r;
        r.in.target_power_w = 200.0f;
        r.in.power_w = c.power;
        r.in.cadence_rpm = c.cadence;
        EXPECT_EQ(r.frames(100), 20) << c.power << " W at " << c.cadence;  // five seconds
        ASSERT_TRUE(r.coach.message);
        EXPECT_EQ(*r.coach.message, c.message);
        EXPECT_EQ(r.coach.tone, c.tone);
        EXPECT_EQ(r.coach.shown_at, r.in.now);
        EXPECT_EQ(r.offered, (CoachCue{std::string(c.message), c.tone}));
        EXPECT_FLOAT_EQ(
            r.coach.under_power_secs + r.coach.over_power_secs + r.coach.low_cadence_secs, 0.0f);
    }
}

TEST(RideCoach, PowerInsideTheBandRaisesNothing) {
    // The outer values are 15 % either side of 200 W and still count as on target.
    for (float power : {170.0f, 200.0f, 230.0f}) {
        Ride r;
        r.in.target_power_w = 200.0f;
        r.in.power_w = power;
        r.in.cadence_rpm = 60.0f;  // low for a target ride, but power is on target
        EXPECT_EQ(r.frames(200), std::nullopt) << power;
    }
}

TEST(RideCoach, ALightTargetFallsBackToTheCadenceRule) {
    Ride r;
    r.in.target_power_w = 40.0f;
    r.in.power_w = 0.0f;
    r.in.cadence_rpm = 90.0f;
    EXPECT_EQ(r.frames(200), std::nullopt);  // no power cue however far below

    r.in.cadence_rpm = 50.0f;
    // The 50 s at 90 rpm before this left the cadence timer at 0, so the full 28 × 0.25 s = 7 s
    // are needed.
    EXPECT_EQ(r.frames(100), 28);  // seven seconds
    EXPECT_EQ(r.coach.message, "Pick up your cadence");
    EXPECT_EQ(r.coach.tone, CueTone::cadence);
}

TEST(RideCoach, CadenceRuleNeedsAMovingLowCadence) {
    // 0 rpm means not pedalling and must not nag. 55 rpm is already high enough, whereas 50 rpm
    // raises the cue in the test above.
    for (float cadence : {0.0f, 55.0f, 80.0f}) {
        Ride r;
        r.in.cadence_rpm = cadence;
        EXPECT_EQ(r.frames(200), std::nullopt) << cadence;
    }
}

TEST(RideCoach, HeartRateAgainstTheTargetZone) {
    struct Case {
        std::uint16_t bpm;
        std::optional<std::string_view> message;
        CueTone tone;
    };
    const Case cases[] = {
        {150, "Ease back to Zone 2", CueTone::hr_zone},  // 150 / 190 = 0.79: zone 3
        {100, "Lift into Zone 2", CueTone::encourage},   // zone 1
        {120, std::nullopt, CueTone::encourage},         // in zone 2
        {0, std::nullopt, CueTone::encourage},           // no monitor
    };
    for (const Case& c : cases) {
        Ride r;
        r.in.target_hr_zone = 2;
        r.in.max_hr_bpm = 190;
        r.in.heart_rate_bpm = c.bpm;
        r.in.cadence_rpm = 90.0f;
        const auto raised = r.frames(200);
        if (!c.message) {
            EXPECT_EQ(raised, std::nullopt) << c.bpm;
            continue;
        }
        EXPECT_EQ(raised, 20) << c.bpm;
        EXPECT_EQ(r.coach.message, *c.message);
        EXPECT_EQ(r.coach.tone, c.tone);
    }
}

TEST(RideCoach, OneCuePerFrameAndTheZoneComesFirst) {
    Ride r;
    // Zone and power are both off from the first frame, so both timers reach 5 s on frame 20 and
    // only precedence decides. No maximum heart rate is set, so the test relies on the default
    // putting 150 bpm above zone 2.
    r.in.target_hr_zone = 2;
    r.in.heart_rate_bpm = 150;
    r.in.target_power_w = 200.0f;
    r.in.power_w = 100.0f;
    r.in.cadence_rpm = 90.0f;
    EXPECT_EQ(r.frames(100), 20);
    EXPECT_EQ(r.coach.message, "Ease back to Zone 2");
    EXPECT_FLOAT_EQ(r.coach.under_power_secs, 0.0f);  // the cue restarted every timer
}

TEST(RideCoach, CuesAreSpacedAndTimersWaitMeanwhile) {
    Ride r;
    r.in.target_power_w = 200.0f;
    r.in.power_w = 100.0f;
    r.in.cadence_rpm = 90.0f;
    ASSERT_EQ(r.frames(100), 20);
    const auto first = r.in.now;

    // The second condition starts right away and lasts; it waits out the twelve seconds
    // with its timer at 0, then needs its own five seconds.
    r.in.power_w = 300.0f;
    EXPECT_EQ(r.frames(47), std::nullopt);  // up to 11.75 s after the first cue
    EXPECT_FLOAT_EQ(r.coach.over_power_secs, 0.0f);
    EXPECT_FALSE(r.coach.message);  // expired on the way
    // Frame 48 after the first cue, at 12.0 s, is the first to count. The twentieth counted frame
    // is number 67, and 67 × 0.25 s = 16.75 s.
    EXPECT_EQ(r.frames(100), 20);   // timer from 12.0 s, cue at 16.75 s
    EXPECT_EQ(r.in.now - first, 16750ms);
    EXPECT_EQ(r.coach.message, "Ease off");
}

TEST(RideCoach, ACueExpiresAfterThreeAndAHalfSecondsEvenWhilePaused) {
    Ride r;
    r.in.cadence_rpm = 40.0f;
    ASSERT_EQ(r.frames(100), 28);
    r.in.paused = true;
    EXPECT_EQ(r.frames(13), std::nullopt);  // 3.25 s
    EXPECT_TRUE(r.coach.message);
    EXPECT_TRUE(r.offered);
    EXPECT_EQ(r.frames(1), std::nullopt);  // 3.5 s
    EXPECT_FALSE(r.coach.message);
    EXPECT_FALSE(r.offered);
    // 50 s of pause go far beyond the spacing between cues, so it is the pause itself that keeps
    // the timer at 0 and the coach silent.
    EXPECT_EQ(r.frames(200), std::nullopt);
    EXPECT_FLOAT_EQ(r.coach.low_cadence_secs, 0.0f);
}

TEST(RideCoach, VariantsFollowTheWallClockMilliseconds) {
    struct Case {
        std::int64_t ms;
        std::string_view push;
        std::string_view spin;
        std::string_view ease;
    };
    // The variant is the remainder of the milliseconds by the group's size: four for pushing,
    // three for the other two. So 3 picks the fourth push message but wraps to the first of the
    // others.
    const Case cases[] = {
        {0, "Push harder", "Spin faster", "Ease off"},
        {1, "More power", "Pick up your cadence", "Take it easy"},
        {2, "Dig in", "Cadence up", "Back off a bit"},
        {3, "Give it some gas", "Spin faster", "Ease off"},
        {1'700'000'000'005, "More power", "Pick up your cadence", "Take it easy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(message_push_harder(c.ms), c.push) << c.ms;
        EXPECT_EQ(message_spin_faster(c.ms), c.spin) << c.ms;
        EXPECT_EQ(message_ease_off(c.ms), c.ease) << c.ms;
    }
}

TEST(RideCoach, WPrimeNearlyEmptyOnceUntilItWasAboveHalfAgain) {
    Ride r;
    r.in.cadence_rpm = 90.0f;
    struct Step {
        float percent;
        bool warns;
    };
    // Each step holds for 20 s, past the spacing between cues.
    const std::vector<Step> steps{{30.0f, false}, {20.0f, false}, {19.9f, true},  {5.0f, false},
                                  {45.0f, false}, {15.0f, false}, {50.5f, false}, {18.0f, true}};
    for (const Step& step : steps) {
        r.in.w_prime_percent = step.percent;
        const auto raised = r.frames(80);
        EXPECT_EQ(raised.has_value(), step.warns) << step.percent << " %";
        if (raised) {
            // No holding time applies here: the first frame below the limit warns. The run ends on
            // that frame, so it is the silent steps after it that use up the spacing.
            EXPECT_EQ(raised, 1) << step.percent << " %";
            ASSERT_TRUE(r.offered);
            EXPECT_EQ(r.offered->message, "W\u2032 nearly empty \u2014 ease off");
            EXPECT_EQ(r.offered->tone, CueTone::ease);
        }
    }
}

TEST(RideCoach, ShowAndReset) {
    RideCoach c;
    c.under_power_secs = 3.0f;
    c.above_zone_secs = 2.0f;
    const core::MonotonicClock::time_point t(5s);
    c.show("Dig in", CueTone::encourage, t);
    EXPECT_EQ(c.message, "Dig in");
    EXPECT_EQ(c.shown_at, t);
    EXPECT_EQ(c.last_cue_at, t);
    EXPECT_FLOAT_EQ(c.under_power_secs + c.above_zone_secs, 0.0f);
    // The visible window is half open: 3499 ms after showing the cue is still there, at 3500 ms it
    // is gone.
    EXPECT_EQ(c.current_cue(t + 3499ms), (CoachCue{"Dig in", CueTone::encourage}));
    EXPECT_EQ(c.current_cue(t + 3500ms), std::nullopt);

    c.low_cadence_secs = 1.0f;
    c.reset();
    EXPECT_FALSE(c.message);
    // Reset must also forget when the last cue came, not just its message and the timers.
    EXPECT_FALSE(c.last_cue_at);
    EXPECT_FLOAT_EQ(c.low_cadence_secs, 0.0f);
}

}  // namespace
}  // namespace pelmora::core
