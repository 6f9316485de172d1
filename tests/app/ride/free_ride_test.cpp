// The free ride's ERG | GRADE control through the model: the first values, the steps, the
// trainer's ranges, the commands, and the elevation a grade gives.
#include "support/ride_script.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora::testing {
namespace {

using app::FreeRideMode;
using devices::BleCommand;
namespace cmd = devices::command;
namespace ev = devices::event;

// Halves the FTP and rounds to the nearest 5 W, not down: for 247, rounding 123.5 down would give
// 120 instead of 125.
TEST(FreeRide, TheFirstErgTargetIsHalfTheFtpToTheNearestFiveWatts) {
    struct Case {
        std::uint16_t ftp;
        std::uint16_t first_w;
    };
    // 233 / 2 = 116.5 → 115; 0 → 0; 250 / 2 = 125; 247 / 2 = 123.5 → 125.
    for (const Case c : {Case{233, 115}, Case{0, 0}, Case{250, 125}, Case{247, 125}}) {
        // Each case needs its own harness, so that its command list holds just one ride start.
        AppHarness h;
        // An FTP of 0 is below what the profile page offers: set as a stored file could.
        h.app->for_tests().riders.edit().active_profile_mut().ftp = c.ftp;
        connect_devices(h);
        h.frame();
        h.app->start_free_ride();
        EXPECT_EQ(h.app->ride()->free_ride()->mode, FreeRideMode::Erg);
        EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, c.first_w) << c.ftp;
        EXPECT_EQ(h.app->ride()->target_power_w(), static_cast<float>(c.first_w));
        EXPECT_EQ(h.app->ride()->free_ride()->grade_percent, 0.0f);
        // The whole list is compared, so the order counts: control is requested before the start,
        // and the target comes last. It also shows that no grade is sent in ERG.
        EXPECT_EQ(h.take_commands(),
                  (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{},
                                           cmd::SetTargetPower{c.first_w}}));
    }
}

// A small step is 5 W or 0.5 %, a big one 25 W or 2 %. Every step must reach the trainer at once
// as a single command.
TEST(FreeRide, StepsUpAndDownWithAndWithoutShift) {
    AppHarness h;
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 200; });  // starts at 100 W
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    // Drops the commands of the ride start, so that the first comparison in the loop sees only its
    // own step.
    h.take_commands();
    struct Step {
        int steps;
        bool big;
        std::uint16_t watts;
    };
    // The cases build on each other and can't be reordered: 100 + 5 = 105, + 25 = 130, − 5 = 125,
    // − 25 = 100, − 25 = 75.
    for (const Step s : {Step{1, false, 105}, Step{1, true, 130}, Step{-1, false, 125},
                         Step{-1, true, 100}, Step{-1, true, 75}}) {
        h.app->step_free_ride(s.steps, s.big);
        EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, s.watts);
        EXPECT_EQ(h.app->ride()->target_power_w(), static_cast<float>(s.watts));
        EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::SetTargetPower{s.watts}});
    }

    h.app->set_free_ride_mode(FreeRideMode::Grade);
    EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::SetGrade{0}});
    // In GRADE the ride has no power target at all, which is different from a target of 0 W.
    EXPECT_FALSE(h.app->ride()->target_power_w().has_value());
    struct GradeStep {
        int steps;
        bool big;
        float percent;
        std::int16_t hundredths;
    };
    // These also run on from one another: 0 + 0.5 + 2 − 0.5 − 2 − 0.5 = −0.5 %. The command
    // carries hundredths of a percent, so 2.5 % goes out as 250.
    for (const GradeStep s : {GradeStep{1, false, 0.5f, 50}, GradeStep{1, true, 2.5f, 250},
                              GradeStep{-1, false, 2.0f, 200}, GradeStep{-1, true, 0.0f, 0},
                              GradeStep{-1, false, -0.5f, -50}}) {
        h.app->step_free_ride(s.steps, s.big);
        EXPECT_FLOAT_EQ(h.app->ride()->free_ride()->grade_percent, s.percent);
        EXPECT_FLOAT_EQ(h.app->ride()->grade_percent(), s.percent);
        EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::SetGrade{s.hundredths}});
    }

    // Back to ERG: the target it had, and no grade to climb.
    h.app->set_free_ride_mode(FreeRideMode::Erg);
    // The 75 W left by the last ERG step outlives the time in GRADE and is sent again, since the
    // trainer was following a grade until now.
    EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::SetTargetPower{75}});
    EXPECT_EQ(h.app->ride()->grade_percent(), 0.0f);
}

// The value itself is held at the limit; steps beyond it are not remembered. Otherwise 150 W plus
// 100 big steps would be 2650 W, and 100 steps down would end at 150 W instead of 0.
TEST(FreeRide, ValuesStayInTheTrainersRangesOrTheDefaults) {
    AppHarness h;
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 300; });  // 150 W
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    // Defaults: 0…2000 W, −10…+20 %.
    for (int i = 0; i < 100; ++i) h.app->step_free_ride(1, true);
    EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, 2000);
    for (int i = 0; i < 100; ++i) h.app->step_free_ride(-1, true);
    EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, 0);
    h.app->set_free_ride_mode(FreeRideMode::Grade);
    for (int i = 0; i < 30; ++i) h.app->step_free_ride(1, true);
    EXPECT_EQ(h.app->ride()->free_ride()->grade_percent, 20.0f);
    // From an unheld 60 %, these 30 steps would only come back to 0 %; from 20 % they reach the
    // lower limit.
    for (int i = 0; i < 30; ++i) h.app->step_free_ride(-1, true);
    EXPECT_EQ(h.app->ride()->free_ride()->grade_percent, -10.0f);

    // A trainer of 25…600 W and −5…+12 %: what is shown moves into it at once.
    h.send(ev::RoleConnected{
        core::DeviceRole::Trainer,
        "T:01",
        "Trainer",
        {true, devices::PowerRange{25, 600, 1}, devices::InclinationRange{-500, 1200, 50}}});
    // The new ranges take effect when the frame handles the event, without a step from the rider.
    h.frame();
    // Both values move, not just the one in use: the mode is GRADE here, yet the stored ERG target
    // rises from 0 to 25 W.
    EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, 25);
    EXPECT_EQ(h.app->ride()->free_ride()->grade_percent, -5.0f);
    EXPECT_EQ(h.app->ride()->grade_percent(), -5.0f);
    for (int i = 0; i < 30; ++i) h.app->step_free_ride(1, true);
    EXPECT_EQ(h.app->ride()->free_ride()->grade_percent, 12.0f);
    h.take_commands();
    h.app->set_free_ride_mode(FreeRideMode::Erg);
    // From 25 W, 23 big steps reach exactly 600 W, and the other seven change nothing.
    for (int i = 0; i < 30; ++i) h.app->step_free_ride(1, true);
    EXPECT_EQ(h.app->ride()->free_ride()->erg_target_w, 600);
    EXPECT_EQ(targets_in(h.take_commands()).back(), 600);
}

TEST(FreeRide, OnlyAFreeRideWithAControllableTrainerHasTheControl) {
    {
        AppHarness h;
        h.app->start_zone_ride(2);
        EXPECT_FALSE(h.app->free_ride_control_shown());
        // Empties the list after the start, so that the check below covers only the two free ride
        // calls, which a zone ride must ignore.
        h.take_commands();
        h.app->step_free_ride(1, false);
        h.app->set_free_ride_mode(FreeRideMode::Grade);
        EXPECT_TRUE(h.take_commands().empty());
        EXPECT_FALSE(h.app->ride()->target_power_w().has_value());
    }
    {
        AppHarness h;
        set_up_rider(h, 200, {make_workout("W", {{60, 0.5f, 0.5f}})});
        h.app->select_workout(0);
        h.app->start_workout_ride();
        EXPECT_FALSE(h.app->free_ride_control_shown());
    }
    {
        // A power-meter trainer: the ride runs, nothing is asked of the trainer.
        AppHarness h;
        connect_devices(h);
        // Connects the trainer role a second time, now with false and no ranges in place of what
        // connect_devices set up. The frame must run before the start for the ride to see it.
        h.send(ev::RoleConnected{core::DeviceRole::Trainer,
                                 "CP:01",
                                 "Power Meter",
                                 {false, std::nullopt, std::nullopt}});
        h.frame();
        h.app->start_free_ride();
        EXPECT_TRUE(h.app->free_ride_control_shown());
        // Unlike the usual start, no SetTargetPower follows the first two commands.
        EXPECT_EQ(h.take_commands(),
                  (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{}}));
        h.app->step_free_ride(1, false);
        h.app->set_free_ride_mode(FreeRideMode::Grade);
        EXPECT_TRUE(h.take_commands().empty());
        EXPECT_EQ(h.app->ride()->free_ride()->mode, FreeRideMode::Erg);
    }
}

TEST(FreeRide, PauseAndResumeHoldTheGrade) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    h.app->set_free_ride_mode(FreeRideMode::Grade);
    h.app->step_free_ride(1, true);  // 2 %
    h.take_commands();
    h.app->toggle_pause();
    // Changed while paused: nothing goes to the stopped trainer until Resume.
    h.app->step_free_ride(1, false);
    // Only the Stop from the pause is there; the step made after it sent nothing.
    EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::Stop{}});
    h.app->toggle_pause();
    // Resume sends the grade as it is now, 2 + 0.5 = 2.5 %, not the 2 % from before the pause. The
    // trainer is started first, then given its grade.
    EXPECT_EQ(h.take_commands(),
              (std::vector<BleCommand>{cmd::StartOrResume{}, cmd::SetGrade{250}}));
}

// Rides `metres` at 36 km/h (10 m a second), the trainer's total counting on from `total`.
float ride_metres(AppHarness& h, float total, float metres) {
    // At 10 m a second, one 250 ms sample covers 2.5 m, so 500 m takes 200 rounds.
    for (float done = 0; done < metres; done += 2.5f) {
        total += 2.5f;
        // Sent before the clock moves on, so that the frame below handles this sample.
        h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, total});
        h.advance(250ms);
        h.frame();
    }
    // Callers pass this to the next call, so that the trainer's total runs on without a jump.
    return total;
}

TEST(FreeRide, AGradeClimbsOnlyOverTheDistanceRiddenOnIt) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    // The trainer's total starts at 5000 m, yet the ride must count about 500 m: distance comes
    // from the change in the total, not from its value.
    float total = ride_metres(h, 5000.0f, 500.0f);  // on the flat, in ERG
    EXPECT_EQ(h.app->ride()->elevation_m(), 0.0f);
    EXPECT_NEAR(h.app->ride()->distance_m(), 500.0f, 2.5f);

    h.app->set_free_ride_mode(FreeRideMode::Grade);
    for (int i = 0; i < 5; ++i) h.app->step_free_ride(1, false);  // 2.5 %
    h.app->step_free_ride(1, true);                               // 4.5 %
    h.app->step_free_ride(1, false);                              // 5 %
    // 5 × 0.5 + 2 + 0.5 = 5 %. An assertion, because the climb worked out below depends on this
    // grade.
    ASSERT_EQ(h.app->ride()->grade_percent(), 5.0f);
    total = ride_metres(h, total, 1000.0f);
    // 1000 m × tan(5 %) = 50.04 m; the flat 500 m before add nothing.
    EXPECT_NEAR(h.app->ride()->elevation_m(), 1000.0 * std::tan(0.05), 0.2);
    const float climbed = h.app->ride()->elevation_m();

    // Downhill: the gain stays what was climbed.
    for (int i = 0; i < 10; ++i) h.app->step_free_ride(-1, true);  // −10 %
    // Ten big steps down from 5 % would give −15 %, but the default range stops at −10 %.
    total = ride_metres(h, total, 300.0f);
    // Compared exactly, since a descent must neither add to the gain nor take from it.
    EXPECT_EQ(h.app->ride()->elevation_m(), climbed);
    // Back to ERG: no more climbing.
    h.app->set_free_ride_mode(FreeRideMode::Erg);
    ride_metres(h, total, 300.0f);
    EXPECT_EQ(h.app->ride()->elevation_m(), climbed);
    h.app->end_workout_ride();
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_NEAR(h.app->rides()[0].elevation_m, 50.0f, 0.2f);
    // Ending the ride also clears the grade.
    EXPECT_EQ(h.app->ride()->grade_percent(), 0.0f);
}

}  // namespace
}  // namespace pelmora::testing
