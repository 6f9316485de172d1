#include "support/ride_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pelmora::testing {
namespace {

using devices::BleCommand;
namespace cmd = devices::command;
namespace ev = devices::event;

TEST(RideTick, TheErgTargetGoesOutOnlyWhenItsWholeWattValueChanges) {
    AppHarness h;
    const core::Workout ramp = make_workout("Ramp", {{100, 0.5f, 0.75f}, {60, 0.6f, 0.6f}});
    set_up_rider(h, 250, {ramp});
    h.app->select_workout(0);
    h.frame();
    h.app->start_workout_ride();
    h.take_commands();

    h.advance(250ms);
    h.frame();
    EXPECT_EQ(targets_in(h.take_commands()), std::vector<std::uint16_t>{125});
    EXPECT_EQ(h.app->ride()->target_power_w(), 125.0f);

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
    EXPECT_TRUE(h.app->session_active());
}

TEST(RideTick, AFinishedWorkoutEndsTheRideWithItsName) {
    AppHarness h;
    set_up_rider(h, 200, {make_workout("Short Spin", {{40, 0.5f, 0.5f}})});
    h.app->select_workout(0);
    h.frame();
    h.app->start_workout_ride();
    ride_for(h, 39s);
    EXPECT_TRUE(h.app->session_active());
    h.take_commands();

    ride_for(h, 1s);
    EXPECT_FALSE(h.app->session_active());
    EXPECT_EQ(h.app->ui().status_message, "Workout complete: Short Spin");
    EXPECT_EQ(h.app->ui().page, app::Page::home);
    EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::Stop{}});
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_EQ(h.app->rides()[0].kind, core::RideKind::Workout);
    EXPECT_EQ(h.app->rides()[0].duration_secs, 40u);
    EXPECT_TRUE(h.app->ride()->workout());  // still on show after the ride

    ride_for(h, 5s);  // nothing more happens once it is over
    EXPECT_EQ(h.app->rides().size(), 1u);
    EXPECT_TRUE(h.take_commands().empty());
}

TEST(RideTick, SamplesAreTakenEveryQuarterSecondOfRidingWhateverTheFrameRate) {
    // Moving the mouse makes the window draw at display rate; a slow machine draws less. The
    // ride must come out the same: 10 s of riding are 40 samples in every case.
    const struct {
        std::chrono::milliseconds frame;
        std::uint16_t bpm;
        float cadence;
    } cases[] = {{250ms, 142, 88.0f}, {16ms, 142, 88.0f}, {1000ms, 142, 88.0f}, {250ms, 0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.count() << " ms frames, " << c.bpm << " bpm");
        AppHarness h;
        connect_devices(h);
        h.frame();
        h.app->start_free_ride();
        ride_for(h, 10s, c.frame, {ev::TrainerData{210.0f, c.cadence, 32.0f, 0.0f}, c.bpm});

        const core::RideSessionStats& s = h.app->ride()->stats();
        EXPECT_EQ(s.power_samples, 40u);
        EXPECT_DOUBLE_EQ(s.power_sum, 40 * 210.0);
        EXPECT_EQ(s.max_power_w, 210.0f);
        EXPECT_DOUBLE_EQ(s.energy_j, 10 * 210.0);  // power x time
        EXPECT_EQ(s.hr_samples, c.bpm ? 40u : 0u);
        EXPECT_EQ(s.hr_sum, c.bpm * s.hr_samples);
        EXPECT_EQ(s.max_hr_bpm, c.bpm);
        EXPECT_EQ(s.cadence_samples, c.cadence > 0 ? 40u : 0u);

        EXPECT_EQ(h.app->ride()->charts().power.size(), 40u);
        EXPECT_EQ(h.app->ride()->charts().hr.size(), c.bpm ? 40u : 0u);
        EXPECT_EQ(h.app->ride()->charts().speed.size(), 40u);
        EXPECT_EQ(h.app->ride()->charts().elevation.size(), 40u);
        ASSERT_FALSE(h.app->ride()->charts().power.empty());
        EXPECT_EQ(h.app->ride()->charts().power.front().x, 0.25);
        EXPECT_EQ(h.app->ride()->charts().power.back().x, 10.0);
        EXPECT_EQ(h.app->ride()->charts().power.back().y, 210.0);
        EXPECT_EQ(h.app->ride()->charts().speed.back().y, 32.0);
    }
}

TEST(RideTick, AverageIsTimeWeightedWhenTheFrameRateChangesMidRide) {
    // 10 s at 100 W drawn at 4 frames a second, then 10 s at 300 W while the mouse moves
    // (60 frames a second): the ride averaged 200 W.
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 10s, 250ms, {ev::TrainerData{100.0f, 80.0f, 30.0f, 0.0f}, {}});
    ride_for(h, 10s, 16ms, {ev::TrainerData{300.0f, 80.0f, 30.0f, 0.0f}, {}});
    const core::RideSessionStats& s = h.app->ride()->stats();
    EXPECT_NEAR(s.power_sum / s.power_samples, 200.0, 1.0);
    EXPECT_NEAR(s.energy_j, 10 * 100.0 + 10 * 300.0, 300.0 * 0.25);
}

TEST(RideTick, PausedTimeSamplesNothing) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    const Feed feed{ev::TrainerData{150.0f, 80.0f, 30.0f, 0.0f}, {}};
    ride_for(h, 2s, 250ms, feed);
    h.app->pause_ride();
    ride_for(h, 5s, 250ms, feed);
    EXPECT_EQ(h.app->ride()->stats().power_samples, 8u);
    EXPECT_EQ(h.app->ride()->charts().power.size(), 8u);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 2u);
    h.app->resume_ride();
    ride_for(h, 2s, 250ms, feed);
    EXPECT_EQ(h.app->ride()->stats().power_samples, 16u);
    EXPECT_EQ(h.app->ride()->charts().power.back().x, 4.0);
}

TEST(RideTick, ChartHistoriesKeepTheNewest1800Points) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 500s, 1000ms, {ev::TrainerData{150.0f, 80.0f, 30.0f, 0.0f}, 120});
    // 1800 points a quarter second apart: the last seven and a half minutes, more than the
    // "last 5 min" charts show.
    for (const auto* history :
         {&h.app->ride()->charts().power, &h.app->ride()->charts().hr,
          &h.app->ride()->charts().speed, &h.app->ride()->charts().elevation}) {
        ASSERT_EQ(history->size(), 1800u);
        EXPECT_EQ(history->front().x, 50.25);
        EXPECT_EQ(history->back().x, 500.0);
    }
}

TEST(RideTick, SilentOrDisconnectedDevicesAddNothing) {
    // The trainer and strap notify for 10 s, then go quiet (out of range, batteries): after
    // 3 s their last values stop counting. Riding time goes on.
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 10s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 0.0f}, 140});
    ride_for(h, 20s);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 30u);
    EXPECT_EQ(h.app->sensors().power_w, 0.0f);
    EXPECT_EQ(h.app->sensors().heart_rate_bpm, 0);
    EXPECT_FALSE(h.app->sensors().trainer_live());
    EXPECT_FALSE(h.app->sensors().hr_live());
    const core::RideSessionStats& s = h.app->ride()->stats();
    // 10 s of notifications and the 3 s they stay good for: 13 s of samples.
    EXPECT_EQ(s.power_samples, 52u);
    EXPECT_EQ(s.hr_samples, 52u);
    EXPECT_EQ(s.cadence_samples, 52u);
    EXPECT_DOUBLE_EQ(s.power_sum / s.power_samples, 200.0);
    EXPECT_NEAR(h.app->ride()->distance_m(), 130.0f, 0.01f);  // 10 m/s for 13 s, not 30

    // A device that reports itself gone stops counting at once.
    ride_for(h, 5s, 250ms, {ev::TrainerData{250.0f, 90.0f, 36.0f, 0.0f}, 150});
    h.send(ev::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Disconnected});
    h.send(ev::RoleStatus{core::DeviceRole::HeartRate, devices::ConnectionState::Disconnected});
    ride_for(h, 5s);
    EXPECT_EQ(s.power_samples, 72u);
    EXPECT_EQ(s.max_hr_bpm, 150);
    EXPECT_EQ(h.app->sensors().power_w, 0.0f);
}

TEST(RideTick, DistanceCountsFromTheRideStart) {
    // The trainer's running total does not start at 0 for a ride: it counted the spin on the
    // home page and the ride before. Two identical rides store the same distance.
    AppHarness h;
    connect_devices(h);
    float total = 500.0f;  // counted before the first ride
    auto ride = [&](std::chrono::milliseconds span) {
        for (auto done = 0ms; done < span; done += 250ms) {
            total += 2.5f;  // 36 km/h, notified four times a second
            ride_for(h, 250ms, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, total}, {}});
        }
    };
    ride(5s);  // spinning before Start
    h.app->start_free_ride();
    ride(60s);
    EXPECT_NEAR(h.app->ride()->distance_m(), 600.0f, 2.5f);  // within one notification
    h.app->end_workout_ride();
    ride(20s);
    h.app->start_free_ride();
    ride(60s);
    h.app->end_workout_ride();
    ASSERT_EQ(h.app->rides().size(), 2u);
    EXPECT_EQ(h.app->rides()[0].distance_km, h.app->rides()[1].distance_km);
    EXPECT_NEAR(h.app->rides()[0].distance_km, 0.6f, 0.0025f);
}

TEST(RideTick, DistanceNeverRunsBackwards) {
    // A trainer that starts counting again mid-ride (it reconnected, or reset itself).
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 1s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 1000.0f}, {}});
    ride_for(h, 1s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 1400.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 400.0f, 0.01f);
    ride_for(h, 1s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 30.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 400.0f, 0.01f);
    ride_for(h, 1s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 80.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 450.0f, 0.01f);
}

TEST(RideTick, DistanceIsIntegratedUntilTheTrainerReportsItsOwn) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    // 10 m/s from a trainer without a distance field.
    ride_for(h, 10s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 0.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 100.0f, 0.01f);

    // Now the trainer counts (from wherever it was): its progress is added, nothing more.
    ride_for(h, 1s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 4242.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 100.0f, 0.01f);
    ride_for(h, 5s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 4255.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 113.0f, 0.01f);  // no more integration on top

    // The next ride starts from zero.
    h.app->end_workout_ride();
    h.app->start_free_ride();
    ride_for(h, 2s, 250ms, {ev::TrainerData{200.0f, 90.0f, 36.0f, 4275.0f}, {}});
    EXPECT_NEAR(h.app->ride()->distance_m(), 0.0f, 0.01f);
}

TEST(RideTick, ElevationStaysAtZeroOnTheFlat) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    const Feed feed{ev::TrainerData{200.0f, 90.0f, 36.0f, 0.0f}, {}};
    ride_for(h, 10s, 250ms, feed);
    EXPECT_EQ(h.app->ride()->elevation_m(), 0.0f);

    // A grade climbs with the distance ridden from then.
    h.app->set_free_ride_mode(app::FreeRideMode::Grade);
    h.app->step_free_ride(10, false);
    ASSERT_EQ(h.app->ride()->grade_percent(), 5.0f);
    ride_for(h, 10s, 250ms, feed);
    EXPECT_NEAR(h.app->ride()->elevation_m(), 100.0f * std::tan(0.05f), 0.01f);
}

}  // namespace
}  // namespace pelmora::testing
