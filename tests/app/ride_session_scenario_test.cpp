// A whole workout ride through the application, from the workout file to the history file,
// on the test clock.
#include "support/ride_script.hpp"

#include "storage/ride_history.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using devices::BleCommand;
namespace cmd = devices::command;
namespace ev = devices::event;

constexpr std::string_view kWorkoutFile = R"(<workout_file>
  <name>Ramp and Hold</name>
  <workout>
    <Warmup Duration="40" PowerLow="0.4" PowerHigh="0.6"/>
    <SteadyState Duration="60" Power="0.9"/>
  </workout>
</workout_file>)";

TEST(RideEndToEnd, AWholeWorkoutRideIsStoredOnceWithTheTrainerFollowingIt) {
    AppHarness h;
    write_file(h.home / "workouts" / "ramp_and_hold.zwo", kWorkoutFile);
    h.app->reload_workouts();
    ASSERT_EQ(h.app->workouts.size(), 1u);
    h.app->config.active_profile_mut().ftp = 200;
    h.frame();

    h.app->selected_workout = 0;
    h.app->start_workout_ride();
    EXPECT_EQ(h.app->status_message, "Workout started: Ramp and Hold");

    // The rider holds 200 W at 90 rpm with a strap on; the trainer counts 10 m per second.
    h.send(ev::HeartRateReading{140});
    auto ride_second = [&](int k) {
        h.send(ev::TrainerData{200.0f, 90.0f, 28.8f, 10.0f * static_cast<float>(k)});
        ride_for(h, 1s);
    };
    for (int k = 0; k < 50; ++k) ride_second(k);
    h.app->toggle_pause();
    ride_for(h, 20s);
    h.app->toggle_pause();
    int k = 50;
    while (h.app->session_active && k < 200) ride_second(k++);

    ASSERT_FALSE(h.app->session_active);
    EXPECT_EQ(k, 100);  // 100 riding seconds, the pause not counted
    EXPECT_EQ(h.app->status_message, "Workout complete: Ramp and Hold");
    EXPECT_EQ(h.app->page, app::Page::welcome);

    // The trainer: control, the targets as they change, the pause and resume, the stop.
    const auto commands = h.take_commands();
    const core::Workout& workout = *h.app->active_workout;
    std::vector<std::uint16_t> expected_targets;
    for (std::uint32_t s = 0; s < workout.total_secs; ++s) {
        const std::uint16_t w = core::target_watts_at(workout, s, 200);
        if (expected_targets.empty() || expected_targets.back() != w) expected_targets.push_back(w);
    }
    EXPECT_EQ(expected_targets.front(), 80);
    EXPECT_EQ(expected_targets.back(), 180);
    EXPECT_EQ(targets_in(commands), expected_targets);
    EXPECT_EQ(control_in(commands),
              (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{}, cmd::Stop{},
                                       cmd::StartOrResume{}, cmd::Stop{}}));
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[2], BleCommand(cmd::SetTargetPower{80}));  // right after the start

    // One record, the same in memory and in the file.
    ASSERT_EQ(h.app->rides.size(), 1u);
    const core::RideRecord& ride = h.app->rides[0];
    EXPECT_EQ(ride.title, "Ramp and Hold");
    EXPECT_EQ(ride.kind, core::RideKind::Workout);
    EXPECT_EQ(ride.profile_id, h.app->config.active_profile().id);
    EXPECT_EQ(ride.started_at, core::to_local(h.wall_now));
    EXPECT_EQ(ride.duration_secs, 100u);
    EXPECT_EQ(ride.distance_km, 10.0f * 99 / 1000);  // the trainer's own count
    EXPECT_EQ(ride.avg_power_w, 200);
    EXPECT_EQ(ride.max_power_w, 200);
    EXPECT_EQ(ride.avg_hr_bpm, 140);
    EXPECT_EQ(ride.max_hr_bpm, 140);
    EXPECT_EQ(ride.avg_cadence_rpm, 90);
    EXPECT_EQ(ride.energy_kj, 20u);      // 399 sampled frames × 0.25 s × 200 W
    EXPECT_EQ(ride.calories_kcal, 19u);  // 19.95 kJ × 0.96

    const auto history_file = h.home / "config" / "ride_history.json";
    EXPECT_NE(read_file(history_file).find("\"title\": \"Ramp and Hold\""), std::string::npos);
    const auto from_file =
        storage::load_ride_history(h.app->config_location(), h.app->config.active_profile());
    EXPECT_EQ(from_file, h.app->rides);

    // Nothing ends it a second time: more frames, a late "End Ride".
    ride_for(h, 10s);
    h.app->end_workout_ride();
    EXPECT_EQ(h.app->rides.size(), 1u);
    EXPECT_EQ(
        storage::load_ride_history(h.app->config_location(), h.app->config.active_profile()).size(),
        1u);
}

}  // namespace
}  // namespace pelmora::testing
