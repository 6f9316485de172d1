/*
 * Rides run through the application frame by frame on the test clock, and the tests check what
 * each stretch leaves in its state and which commands go to the trainer. A reading put in with
 * send stays in force until another replaces it, so one TrainerData event feeds many frames.
 * Frames last a quarter of a second unless a step is given, hence 40 samples in 10 s.
 * take_commands also empties the queue, so a test calls it first to discard commands it is not
 * about.
 */
#include "support/ride_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora::testing {
namespace {

using devices::BleCommand;
namespace cmd = devices::command;
namespace ev = devices::event;

TEST(RideTick, TheErgTargetGoesOutOnlyWhenItsWholeWattValueChanges) {
    AppHarness h;
    // At 250 W FTP the first step climbs from 125 W to 187.5 W, 0.625 W a second, so some
    // neighbouring seconds share a whole-watt target that must not be sent twice. The second step
    // then falls back to 150 W.
    const core::Workout ramp = make_workout("Ramp", {{100, 0.5f, 0.75f}, {60, 0.6f, 0.6f}});
    set_up_rider(h, 250, {ramp});
    h.app->selected_workout = 0;
    h.frame();
    h.app->start_workout_ride();
    // Starting queues commands of its own; dropping them leaves the first frame's target alone in
    // the next batch.
    h.take_commands();

    h.advance(250ms);
    h.frame();
    EXPECT_EQ(targets_in(h.take_commands()), std::vector<std::uint16_t>{125});
    EXPECT_EQ(h.app->target_power_w, 125.0f);

    ride_for(h, 159s);  // up to 159.25 s, the workout's last second
    std::vector<std::uint16_t> expected;
    std::optional<std::uint16_t> last = 125;
    for (std::uint32_t s = 0; s < ramp.total_secs; ++s) {
        const std::uint16_t w = core::target_watts_at(ramp, s, 250);
        if (w != last) expected.push_back(w);
        last = w;
    }
    const auto sent = targets_in(h.take_commands());
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(std::adjacent_find(sent.begin(), sent.end()), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), 156), sent.end());  // 156.25 W at 50 s
    EXPECT_EQ(sent.back(), 150);
    EXPECT_TRUE(h.app->session_active);
}

TEST(RideTick, AFinishedWorkoutEndsTheRideWithItsName) {
    AppHarness h;
    set_up_rider(h, 200, {make_workout("Short Spin", {{40, 0.5f, 0.5f}})});
    h.app->selected_workout = 0;
    h.frame();
    h.app->start_workout_ride();
    ride_for(h, 39s);
    EXPECT_TRUE(h.app->session_active);
    // Clears the start and target commands, so the Stop below is shown to come from the last
    // second.
    h.take_commands();

    ride_for(h, 1s);
    EXPECT_FALSE(h.app->session_active);
    EXPECT_EQ(h.app->status_message, "Workout complete: Short Spin");
    EXPECT_EQ(h.app->page, app::Page::welcome);
    EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::Stop{}});
    ASSERT_EQ(h.app->rides.size(), 1u);
    EXPECT_EQ(h.app->rides[0].kind, core::RideKind::Workout);
    EXPECT_EQ(h.app->rides[0].duration_secs, 40u);
    EXPECT_TRUE(h.app->active_workout);  // still on show after the ride

    ride_for(h, 5s);  // nothing more happens once it is over
    EXPECT_EQ(h.app->rides.size(), 1u);
    EXPECT_TRUE(h.take_commands().empty());
}

TEST(RideTick, StatisticsAndChartsTakeOneSamplePerFrame) {
    struct Case {
        std::uint16_t bpm;
        float cadence;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{142, 88.0f}}) {
        SCOPED_TRACE(c.bpm);
        AppHarness h;
        h.frame();
        h.app->start_free_ride();
        h.send(ev::TrainerData{210.0f, c.cadence, 32.0f, 0.0f});
        h.send(ev::HeartRateReading{c.bpm});
        ride_for(h, 10s);  // 40 frames of a quarter second

        const core::RideSessionStats& s = *h.app->session_stats;
        EXPECT_EQ(s.power_samples, 40u);
        EXPECT_DOUBLE_EQ(s.power_sum, 40 * 210.0);
        EXPECT_EQ(s.max_power_w, 210.0f);
        // 40 frames x 0.25 s x 210 W = 2100 J.
        EXPECT_DOUBLE_EQ(s.energy_j, 10 * 210.0);
        // A heart rate or cadence of 0 is left out of the samples, so it cannot pull an average
        // down, while power is sampled in both cases.
        EXPECT_EQ(s.hr_samples, c.bpm ? 40u : 0u);
        EXPECT_EQ(s.hr_sum, c.bpm * s.hr_samples);
        EXPECT_EQ(s.max_hr_bpm, c.bpm);
        EXPECT_EQ(s.cadence_samples, c.cadence > 0 ? 40u : 0u);

        EXPECT_EQ(h.app->power_history.size(), 40u);
        EXPECT_EQ(h.app->hr_history.size(), c.bpm ? 40u : 0u);
        EXPECT_EQ(h.app->speed_history.size(), 40u);
        EXPECT_EQ(h.app->elevation_history.size(), 40u);
        EXPECT_EQ(h.app->power_history.back().x, 10.0);
        EXPECT_EQ(h.app->power_history.back().y, 210.0);
        EXPECT_EQ(h.app->speed_history.back().y, 32.0);
    }
}

TEST(RideTick, PausedFramesSampleNothing) {
    AppHarness h;
    h.frame();
    h.app->start_free_ride();
    h.send(ev::TrainerData{150.0f, 80.0f, 30.0f, 0.0f});
    ride_for(h, 2s);
    h.app->pause_ride();
    ride_for(h, 5s);
    // 2 s give 8 frames of 0.25 s; the 5 s of pause would have added 20 more.
    EXPECT_EQ(h.app->session_stats->power_samples, 8u);
    EXPECT_EQ(h.app->power_history.size(), 8u);
    EXPECT_EQ(h.app->elapsed_secs, 2u);
}

TEST(RideTick, ChartHistoriesKeepTheNewest1800Points) {
    AppHarness h;
    h.frame();
    h.app->start_free_ride();
    // Without a heart rate above 0, hr_history would stay empty and miss the size checked below.
    h.send(ev::HeartRateReading{120});
    ride_for(h, 1900s, 1000ms);
    for (const auto* history : {&h.app->power_history, &h.app->hr_history, &h.app->speed_history,
                                &h.app->elevation_history}) {
        ASSERT_EQ(history->size(), 1800u);
        // 1900 one-second frames put points at x = 1 to 1900; the cap drops the oldest 100, so 101
        // is in front.
        EXPECT_EQ(history->front().x, 101.0);
        EXPECT_EQ(history->back().x, 1900.0);
    }
}

TEST(RideTick, DistanceIsIntegratedUntilTheTrainerReportsItsOwn) {
    AppHarness h;
    h.frame();
    h.app->distance_m = 812.0f;  // the last ride's
    h.app->start_free_ride();
    h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, 0.0f});  // 10 m/s, no distance field
    ride_for(h, 10s);
    EXPECT_NEAR(h.app->distance_m, 100.0f, 0.01f);

    h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, 42.0f});  // now the trainer counts
    ride_for(h, 1s);
    // The trainer's count replaces the integrated distance even though it is lower, 42 m against
    // more than 100 m.
    EXPECT_EQ(h.app->distance_m, 42.0f);
    h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, 55.0f});
    ride_for(h, 5s);
    EXPECT_EQ(h.app->distance_m, 55.0f);  // no more integration on top

    // The next ride starts from zero and integrates again.
    h.app->end_workout_ride();
    h.app->start_free_ride();
    // No new reading is sent: the last speed, 36 km/h, still holds, and 2 s at 10 m/s make 20 m.
    // The 55 m reported in the previous ride must not carry over.
    ride_for(h, 2s);
    EXPECT_NEAR(h.app->distance_m, 20.0f, 0.01f);
}

TEST(RideTick, ElevationStaysAtZeroOnTheFlat) {
    AppHarness h;
    h.frame();
    h.app->start_free_ride();
    h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, 0.0f});
    ride_for(h, 10s);
    EXPECT_EQ(h.app->elevation_m, 0.0f);

    // A grade (set by whatever control offers one) climbs with the distance ridden.
    h.app->grade_percent = 5.0f;
    ride_for(h, 10s);
    EXPECT_GT(h.app->elevation_m, 0.0f);
}

}  // namespace
}  // namespace pelmora::testing
