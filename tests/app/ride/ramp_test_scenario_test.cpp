// The ramp test ridden with the simulated trainer by a rider who cannot hold 330 W: the
// steps on paper are 100 W for 5 min, then 120, 140, … W a minute each, so the last step held
// is 320 W; the rider stops at the 340 W step and the test ends 5 s later.
#include "support/ride_script.hpp"
#include "support/sim_ride.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

TEST(RampTestScenario, ARiderWhoFadesAt330WattsGetsThreeQuartersOfTheir320WattMinute) {
    AppHarness h;
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 250; });
    h.app->reload_workouts();
    SimRide ride(h);
    ride.world().trainer().set_rider_limit(330);
    std::optional<std::size_t> ramp;
    for (std::size_t i = 0; i < h.app->workouts().size(); ++i) {
        if (h.app->workouts()[i].workout.name == "Ramp Test") ramp = i;
    }
    ASSERT_TRUE(ramp) << "the built-in ramp test is in the picker";
    h.app->select_workout(*ramp);
    h.app->start_workout_ride();
    // 5 min warm-up + 11 steps (120 … 320 W) = 16 min; the 340 W step starts then.
    ride.ride(16min - 5s);
    ASSERT_TRUE(h.app->session_active());
    EXPECT_EQ(ride.world().trainer().target_w(), 320);
    ride.ride(20s);
    ASSERT_FALSE(h.app->session_active()) << "under 40 rpm for 5 s ends the test";
    ASSERT_EQ(h.app->rides().size(), 1u);
    const core::RideRecord& stored = h.app->rides()[0];
    EXPECT_EQ(stored.title, "Ramp Test");
    EXPECT_EQ(stored.kind, core::RideKind::Workout);
    // Ended 5 s after the rider stopped (within a second of the trainer's own lag).
    EXPECT_GE(stored.duration_secs, 960u + 5);
    EXPECT_LE(stored.duration_secs, 960u + 7);

    // The best minute is the 320 W step (the trainer's lag costs a fraction of a watt).
    ASSERT_TRUE(h.app->ramp_result());
    EXPECT_NEAR(h.app->ramp_result()->best_minute_w, 320.0f, 2.0f);
    EXPECT_EQ(h.app->ramp_result()->ftp, 240);  // 0.75 × 320
    EXPECT_EQ(h.app->ramp_result()->current_ftp, 250);
    // Its result is the test's summary: one window, not two over each other.
    EXPECT_FALSE(h.app->overlay_open(app::Overlay::ride_summary));
    h.app->save_ramp_ftp();
    EXPECT_EQ(h.app->config().active_profile().ftp, 240);
    EXPECT_FALSE(h.app->ramp_result());
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).active_profile().ftp, 240);
}

TEST(RampTestScenario, TheWarmUpsEasyPedallingDoesNotEndIt) {
    AppHarness h;
    h.app->reload_workouts();
    SimRide ride(h);
    for (std::size_t i = 0; i < h.app->workouts().size(); ++i) {
        if (h.app->workouts()[i].workout.name == "Ramp Test") h.app->select_workout(i);
    }
    h.app->start_workout_ride();
    // The rider gets on the bike late: no cadence for the first 20 s of the warm-up.
    ride.world().trainer().set_rider_limit(50);
    ride.ride(20s);
    ride.world().trainer().set_rider_limit(5000);
    ride.ride(4min);
    EXPECT_TRUE(h.app->session_active());
    // Ending it with the button gives a result as well: at 6:00, after the 120 W minute.
    ride.ride(100s);
    h.app->end_workout_ride();
    ASSERT_TRUE(h.app->ramp_result());
    EXPECT_NEAR(h.app->ramp_result()->best_minute_w, 120.0f, 2.0f);
    h.app->keep_ftp();
    EXPECT_FALSE(h.app->ramp_result());
    EXPECT_EQ(h.app->config().active_profile().ftp, 200);
}

}  // namespace
}  // namespace pelmora::testing
