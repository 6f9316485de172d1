#include "support/health/memory_health_store.hpp"
#include "support/ride_script.hpp"

#include "storage/ride_history.hpp"
#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace pelmora::testing {
namespace {

using devices::BleCommand;
namespace cmd = devices::command;
namespace ev = devices::event;

const std::vector<BleCommand> kStartCommands = {cmd::RequestControl{}, cmd::StartOrResume{}};

TEST(RideSession, StartingEachKindOfRide) {
    struct Case {
        std::string_view what;
        std::function<void(app::PelmoraApp&)> start;
        std::string title;
        core::RideKind kind;
        std::optional<std::uint8_t> zone;
        std::optional<std::string> status;
        bool keeps_selection;
    };
    const Case cases[] = {
        {"free", [](app::PelmoraApp& a) { a.start_free_ride(); }, "Free Ride",
         core::RideKind::FreeRide, std::nullopt, std::nullopt, false},
        {"workout", [](app::PelmoraApp& a) { a.start_workout_ride(); }, "Hill Repeats",
         core::RideKind::Workout, std::nullopt, "Workout started: Hill Repeats", true},
        {"zone 3", [](app::PelmoraApp& a) { a.start_zone_ride(3); }, "Zone 3 Ride",
         core::RideKind::FreeRide, 3, std::nullopt, false},
        {"zone 0", [](app::PelmoraApp& a) { a.start_zone_ride(0); }, "Zone 0 Ride",
         core::RideKind::FreeRide, 1, std::nullopt, false},
        {"zone 7", [](app::PelmoraApp& a) { a.start_zone_ride(7); }, "Zone 7 Ride",
         core::RideKind::FreeRide, 5, std::nullopt, false},
    };
    for (const Case& c : cases) {
        AppHarness h;
        set_up_rider(h, 250, {make_workout("Hill Repeats", {{60, 0.5f, 0.5f}})});
        h.app->select_workout(0);
        connect_devices(h);
        h.frame();
        c.start(*h.app);

        SCOPED_TRACE(c.what);
        EXPECT_TRUE(h.app->session_active());
        EXPECT_FALSE(h.app->session_paused());
        EXPECT_EQ(h.app->ui().page, app::Page::riding);
        ASSERT_TRUE(h.app->ride());
        EXPECT_EQ(h.app->ride()->stats().title, c.title);
        EXPECT_EQ(h.app->ride()->stats().kind, c.kind);
        EXPECT_EQ(h.app->ride()->stats().started_at, core::to_local(h.wall_now));
        EXPECT_EQ(h.app->ride()->workout() != nullptr, c.kind == core::RideKind::Workout);
        EXPECT_EQ(h.app->ui().selected_workout.has_value(), c.keeps_selection);
        EXPECT_EQ(h.app->ride()->elapsed_secs(), 0u);
        EXPECT_EQ(h.app->ui().status_message, c.status);
        const auto commands = h.take_commands();
        EXPECT_EQ(control_in(commands), kStartCommands);
        // Only a free ride sets a target at its start: half the FTP, for the rider to change.
        const bool free_ride = c.kind == core::RideKind::FreeRide && !c.zone;
        EXPECT_EQ(targets_in(commands),
                  free_ride ? std::vector<std::uint16_t>{125} : std::vector<std::uint16_t>{});
        EXPECT_EQ(h.app->ride()->target_hr_zone(), c.zone);
    }
}

TEST(RideSession, AWorkoutRideNeedsASelectedWorkout) {
    for (std::optional<std::size_t> selection : {std::optional<std::size_t>{}, {std::size_t{1}}}) {
        AppHarness h;
        set_up_rider(h, 250, {make_workout("Only One", {{60, 0.5f, 0.5f}})});
        h.app->select_workout(selection);  // none, or past the end of the library
        h.app->start_workout_ride();
        EXPECT_EQ(h.app->ui().status_message, "Select a workout first");
        EXPECT_FALSE(h.app->session_active());
        EXPECT_FALSE(h.app->ride());
        EXPECT_EQ(h.app->ui().page, app::Page::home);
        EXPECT_TRUE(h.take_commands().empty());
    }
}

TEST(RideSession, ANewRideStartsFromNothingOfTheLast) {
    AppHarness h;
    set_up_rider(h, 200, {});
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    h.app->set_free_ride_mode(app::FreeRideMode::Grade);
    h.app->step_free_ride(6, false);  // 3 % uphill
    ride_for(h, 40s, 250ms, {ev::TrainerData{180.0f, 85.0f, 30.0f, 0.0f}, 150});
    h.app->end_workout_ride();
    ASSERT_GT(h.app->ride()->distance_m(), 0.0f);
    ASSERT_GT(h.app->ride()->elevation_m(), 0.0f);

    h.app->start_free_ride();
    const app::RideSession& ride = *h.app->ride();
    EXPECT_TRUE(ride.charts().power.empty() && ride.charts().hr.empty() &&
                ride.charts().speed.empty() && ride.charts().elevation.empty());
    EXPECT_EQ(ride.distance_m(), 0.0f);
    EXPECT_EQ(ride.elevation_m(), 0.0f);
    EXPECT_EQ(ride.grade_percent(), 0.0f);
    // Not the last ride's grade: a free ride starts in ERG at half the FTP (200 W).
    EXPECT_EQ(ride.target_power_w(), 100.0f);
    EXPECT_EQ(ride.elapsed_secs(), 0u);
    EXPECT_TRUE(ride.track().samples.empty());
    EXPECT_FALSE(ride.coach().message);
    EXPECT_FALSE(ride.coach().last_cue_at);
}

TEST(RideSession, AStopBeforeTheFirstTickDoesNotReuseTheLastRidingTime) {
    AppHarness h;
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 40s);
    h.app->end_workout_ride();
    ASSERT_EQ(h.app->rides().size(), 1u);

    h.app->start_free_ride();
    h.app->end_workout_ride();  // e.g. a companion stop in the very next frame
    EXPECT_EQ(h.app->rides().size(), 1u);
}

TEST(RideSession, PausesDoNotCountAsRidingTime) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    h.take_commands();
    ride_for(h, 10s);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 10u);

    h.app->toggle_pause();
    EXPECT_TRUE(h.app->session_paused());
    ride_for(h, 20s);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 10u);  // frozen while paused
    h.app->toggle_pause();
    ride_for(h, 5s);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 15u);  // 35 s on the clock, 20 of them paused

    h.app->pause_ride();
    ride_for(h, 7s);
    h.app->resume_ride();
    ride_for(h, 1s);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 16u);  // the second pause adds to the first
    // Each resume gives the stopped trainer its free-ride target back.
    EXPECT_EQ(h.take_commands(), (std::vector<BleCommand>{
                                     cmd::Stop{}, cmd::StartOrResume{}, cmd::SetTargetPower{100},
                                     cmd::Stop{}, cmd::StartOrResume{}, cmd::SetTargetPower{100}}));
}

TEST(RideSession, ButtonsCommandTheTrainerOnEveryPressTheCompanionNever) {
    AppHarness h;
    h.frame();
    // Without a session nothing changes, but the buttons still speak to the trainer.
    EXPECT_FALSE(h.app->companion_pause());
    h.app->pause_ride();
    EXPECT_FALSE(h.app->session_paused());
    EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::Stop{}});

    h.app->start_free_ride();
    h.take_commands();
    EXPECT_TRUE(h.app->companion_pause());
    EXPECT_FALSE(h.app->companion_pause());  // already paused
    h.advance(3s);
    EXPECT_TRUE(h.app->companion_resume());
    EXPECT_FALSE(h.app->companion_resume());
    h.frame();
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 0u);  // the 3 s paused were not ridden
    EXPECT_TRUE(h.take_commands().empty());

    h.app->pause_ride();
    h.app->pause_ride();
    EXPECT_EQ(h.take_commands(), (std::vector<BleCommand>{cmd::Stop{}, cmd::Stop{}}));
}

TEST(RideSession, SkippingAnInterval) {
    // Three minutes: 0-60 at 200 W, 60-120 and 120-180 both at 250 W (FTP 250).
    struct Case {
        std::chrono::seconds skip_at;
        bool paused;
        std::uint64_t position_after;  // the workout's; riding time stays where it was
        bool ends;
    };
    const Case cases[] = {
        {75s, false, 120, false},
        {75s, true, 120, false},  // a skip also ends a pause
        {10s, false, 60, false},
        {150s, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip_at.count());
        AppHarness h;
        set_up_rider(
            h, 250,
            {make_workout("Threes", {{60, 0.8f, 0.8f}, {60, 1.0f, 1.0f}, {60, 1.0f, 1.0f}})});
        h.app->select_workout(0);
        h.frame();
        h.app->start_workout_ride();
        ride_for(h, c.skip_at);
        if (c.paused) h.app->pause_ride();
        h.take_commands();

        h.app->skip_interval();
        if (c.ends) {
            EXPECT_FALSE(h.app->session_active());
            EXPECT_EQ(h.app->ui().status_message, "Workout complete!");
            EXPECT_EQ(h.app->ui().page, app::Page::home);
            EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::Stop{}});
            ASSERT_EQ(h.app->rides().size(), 1u);
            continue;
        }
        EXPECT_FALSE(h.app->session_paused());
        const auto commands = h.take_commands();
        h.frame();  // same instant: the workout stands at the segment's end
        // What was skipped was not ridden.
        EXPECT_EQ(h.app->ride()->elapsed_secs(), static_cast<std::uint64_t>(c.skip_at.count()));
        EXPECT_EQ(h.app->ride()->workout_position_secs(), c.position_after);
        // The new segment's target goes out even when it equals the last one sent; a trainer
        // stopped by the pause is started first.
        EXPECT_EQ(targets_in(commands), std::vector<std::uint16_t>{250});
        EXPECT_EQ(control_in(commands), c.paused ? std::vector<BleCommand>{cmd::StartOrResume{}}
                                                 : std::vector<BleCommand>{});
        EXPECT_TRUE(h.take_commands().empty());
        ride_for(h, 1s);
        EXPECT_EQ(h.app->ride()->workout_position_secs(), c.position_after + 1);
    }
}

TEST(RideSession, SkippingNeedsARunningWorkout) {
    AppHarness h;
    set_up_rider(h, 250, {make_workout("Twos", {{60, 0.5f, 0.5f}, {60, 0.6f, 0.6f}})});
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 10s);
    h.app->skip_interval();  // a free ride has no intervals
    h.frame();
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 10u);

    // After a workout ride ended its workout stays on show; a late skip does nothing.
    h.app->select_workout(0);
    h.app->start_workout_ride();
    ride_for(h, 70s);
    h.app->end_workout_ride();
    h.take_commands();
    h.app->go_to(app::Page::history);
    h.app->skip_interval();
    EXPECT_EQ(h.app->ui().page, app::Page::history);
    EXPECT_EQ(h.app->ui().status_message, "Ride ended");
    EXPECT_TRUE(h.take_commands().empty());
    EXPECT_EQ(h.app->rides().size(), 1u);
}

TEST(RideSession, EndingStoresOnlyRidesOfThirtySecondsOrMore) {
    struct Case {
        std::chrono::seconds ridden;
        bool stored;
    };
    for (const Case& c : {Case{29s, false}, Case{30s, true}}) {
        SCOPED_TRACE(c.ridden.count());
        AppHarness h;
        h.frame();
        h.app->start_zone_ride(2);
        ride_for(h, c.ridden);
        h.take_commands();
        h.app->end_workout_ride();

        EXPECT_EQ(h.app->rides().size(), c.stored ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(h.home / "config" / "ride_history.json"), c.stored);
        EXPECT_EQ(h.app->ui().status_message, "Ride ended");
        EXPECT_EQ(h.app->ui().page, app::Page::home);
        EXPECT_EQ(h.take_commands(), std::vector<BleCommand>{cmd::Stop{}});
        EXPECT_FALSE(h.app->session_active());
        EXPECT_FALSE(h.app->ride()->target_hr_zone());
        EXPECT_EQ(h.app->ride()->elapsed_secs(),
                  static_cast<std::uint64_t>(c.ridden.count()));  // kept
        if (c.stored) {
            EXPECT_EQ(h.app->rides()[0].title, "Zone 2 Ride");
            EXPECT_EQ(h.app->rides()[0].duration_secs, 30u);
            EXPECT_EQ(h.app->rides()[0].profile_id, h.app->config().active_profile().id);
        }
    }
}

TEST(RideSession, HealthIsAskedOnlyWhereItExists) {
    // Without Health on the machine (always, on Linux) a finished ride ends as usual: no
    // export is tried, no failure is shown or logged.
    for (const bool available : {false, true}) {
        SCOPED_TRACE(available);
        AppHarness::Options options;
        options.environment = [available](app::AppEnvironment& env) {
            env.health_available = [available] { return available; };
        };
        AppHarness h(options);
        h.app->set_health_sync_enabled(true);
        LogCapture log;
        h.frame();
        h.app->start_free_ride();
        ride_for(h, 31s);
        h.app->end_workout_ride();
        ASSERT_EQ(h.app->rides().size(), 1u);  // kept locally in every case
        if (available) {
            // This build carries no Health store: the attempt fails and says so.
            EXPECT_EQ(h.app->ui().status_message,
                      "Ride saved locally \u2014 Health sync failed: Apple Health is not "
                      "available on this Mac");
        } else {
            EXPECT_EQ(h.app->ui().status_message, "Ride ended");
            EXPECT_FALSE(log.contains("Apple Health"));
        }
    }
}

TEST(RideSession, AStoredRideReachesHealthWhereItExists) {
    MemoryHealthStore store;
    SignedForHealth signed_build;
    AppHarness::Options options;
    options.environment = [&](app::AppEnvironment& env) {
        env.process.path = signed_build.path();
        env.health_available = [] { return true; };
    };
    AppHarness h(options);
    h.app->set_health_sync_enabled(true);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 95s);
    h.app->end_workout_ride();
    ASSERT_EQ(h.app->rides().size(), 1u);
    ASSERT_EQ(store.saved.size(), 1u);
    // The workout spans the riding time, and names the stored ride.
    EXPECT_EQ(store.saved[0].end - store.saved[0].start,
              std::chrono::seconds(h.app->rides()[0].duration_secs));
    EXPECT_EQ(h.app->rides()[0].duration_secs, 95u);
    EXPECT_EQ(store.saved[0].metadata.back().key, "HKMetadataKeyExternalUUID");
    EXPECT_EQ(std::get<std::string>(store.saved[0].metadata.back().value), h.app->rides()[0].id);
    EXPECT_EQ(h.app->ui().status_message, std::optional<std::string>("Ride ended"));
}

TEST(RideSession, ResumeSendsTheErgTargetAgainAtOnce) {
    // Pause stops the trainer, which drops its target; after Resume the rider must be back
    // on the block's 250 W at once, not when the target next changes.
    AppHarness h;
    connect_devices(h);
    set_up_rider(h, 250, {make_workout("Block", {{60, 1.0f, 1.0f}, {60, 0.6f, 0.6f}})});
    h.app->select_workout(0);
    h.frame();
    h.app->start_workout_ride();
    ride_for(h, 25s);
    EXPECT_EQ(targets_in(h.take_commands()), std::vector<std::uint16_t>{250});
    h.app->pause_ride();
    ride_for(h, 10s);
    h.take_commands();
    h.app->resume_ride();
    EXPECT_EQ(h.take_commands(),
              (std::vector<BleCommand>{cmd::StartOrResume{}, cmd::SetTargetPower{250}}));
    ride_for(h, 40s);
    EXPECT_EQ(targets_in(h.take_commands()), std::vector<std::uint16_t>{150});
}

TEST(RideSession, APhoneResumeAfterTheButtonsPauseRestartsTheTrainer) {
    // Paused on the ride screen (the trainer stops), resumed from the phone: the trainer is
    // back on the block's 250 W at once, and the stored average is the block's.
    AppHarness h;
    connect_devices(h);
    set_up_rider(h, 250, {make_workout("Block", {{120, 1.0f, 1.0f}})});
    h.app->select_workout(0);
    h.frame();
    h.app->start_workout_ride();
    ride_for(h, 30s, 250ms, {ev::TrainerData{250.0f, 90.0f, 32.0f, 0.0f}, {}});
    h.app->pause_ride();
    ride_for(h, 10s);
    h.take_commands();
    EXPECT_TRUE(h.app->companion_resume());
    EXPECT_EQ(h.take_commands(),
              (std::vector<BleCommand>{cmd::StartOrResume{}, cmd::SetTargetPower{250}}));
}

TEST(RideSession, AFreeRideWithoutATrainerAsksForNoPower) {
    AppHarness h;
    set_up_rider(h, 250, {});
    h.frame();
    h.app->start_free_ride();
    EXPECT_EQ(h.take_commands(), kStartCommands);
    ride_for(h, 60s);
    EXPECT_FALSE(h.app->ride()->target_power_w());
    EXPECT_NE(h.app->ride()->coach().message.value_or(""), "Push harder");

    // The trainer connects mid-ride: from now on it holds the card's first value.
    connect_devices(h);
    ride_for(h, 1s);
    EXPECT_EQ(targets_in(h.take_commands()), std::vector<std::uint16_t>{125});
    EXPECT_EQ(h.app->ride()->target_power_w(), 125.0f);
}

TEST(RideSession, TheTwoHundredAndFirstRidePushesTheOldestOut) {
    AppHarness h;
    for (std::uint64_t i = 0; i < storage::kRideHistoryLimit; ++i) {
        h.app->for_tests().history.rides_for_tests().push_back(
            stored_ride("Old " + std::to_string(i), 100 + i));
    }
    const core::RideRecord second_oldest = h.app->rides()[storage::kRideHistoryLimit - 2];
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 45s);
    h.app->end_workout_ride();

    ASSERT_EQ(h.app->rides().size(), storage::kRideHistoryLimit);
    EXPECT_EQ(h.app->rides().front().title, "Free Ride");
    EXPECT_EQ(h.app->rides().back(), second_oldest);
    const auto file =
        storage::load_ride_history(h.app->config_location(), h.app->config().active_profile());
    EXPECT_EQ(file, h.app->rides());
}

}  // namespace
}  // namespace pelmora::testing
