// A whole workout ride through the application, from the workout file to the history file,
// on the test clock.
#include "support/ride_script.hpp"

#include "devices/central/sim/sim_trainer_model.hpp"
#include "devices/parsers/control_point.hpp"
#include "devices/parsers/indoor_bike_data.hpp"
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
    ASSERT_EQ(h.app->workouts().size(), 2u);  // with the built-in ramp test, listed after it
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 200; });
    connect_devices(h);
    h.frame();

    h.app->select_workout(0);
    const auto started_wall = h.wall_now;
    h.app->start_workout_ride();
    EXPECT_EQ(h.app->ui().status_message, "Workout started: Ramp and Hold");

    // The rider holds 200 W at 90 rpm with a strap on; the trainer counts 10 m per second,
    // on top of the kilometre it counted before this ride.
    auto ride_second = [&](int k) {
        h.send(ev::HeartRateReading{140});
        h.send(ev::TrainerData{200.0f, 90.0f, 28.8f, 1000.0f + 10.0f * static_cast<float>(k)});
        ride_for(h, 1s);
    };
    for (int k = 0; k < 50; ++k) ride_second(k);
    h.app->toggle_pause();
    ride_for(h, 20s);
    h.app->toggle_pause();
    int k = 50;
    while (h.app->session_active() && k < 200) ride_second(k++);

    ASSERT_FALSE(h.app->session_active());
    EXPECT_EQ(k, 100);  // 100 riding seconds, the pause not counted
    EXPECT_EQ(h.app->ui().status_message, "Workout complete: Ramp and Hold");
    EXPECT_EQ(h.app->ui().page, app::Page::home);

    // The trainer: control, the targets as they change, the pause and resume, the stop.
    const auto commands = h.take_commands();
    const core::Workout& workout = *h.app->ride()->workout();
    std::vector<std::uint16_t> expected_targets;
    for (std::uint32_t s = 0; s < workout.total_secs; ++s) {
        const std::uint16_t w = core::target_watts_at(workout, s, 200);
        if (expected_targets.empty() || expected_targets.back() != w) expected_targets.push_back(w);
    }
    // Resume sends the block's target again at once: the trainer dropped it at the pause.
    expected_targets.push_back(core::target_watts_at(workout, 49, 200));
    EXPECT_EQ(expected_targets.front(), 80);
    EXPECT_EQ(expected_targets.back(), 180);
    EXPECT_EQ(targets_in(commands), expected_targets);
    EXPECT_EQ(control_in(commands),
              (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{}, cmd::Stop{},
                                       cmd::StartOrResume{}, cmd::Stop{}}));
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[2], BleCommand(cmd::SetTargetPower{80}));  // right after the start

    // One record, the same in memory and in the file.
    ASSERT_EQ(h.app->rides().size(), 1u);
    const core::RideRecord& ride = h.app->rides()[0];
    EXPECT_EQ(ride.title, "Ramp and Hold");
    EXPECT_EQ(ride.kind, core::RideKind::Workout);
    EXPECT_EQ(ride.profile_id, h.app->config().active_profile().id);
    EXPECT_EQ(ride.started_at, core::to_local(started_wall));
    EXPECT_EQ(ride.duration_secs, 100u);
    EXPECT_EQ(ride.distance_km, 10.0f * 99 / 1000);  // the trainer's own count, from the start
    EXPECT_EQ(ride.avg_power_w, 200);
    EXPECT_EQ(ride.max_power_w, 200);
    EXPECT_EQ(ride.avg_hr_bpm, 140);
    EXPECT_EQ(ride.max_hr_bpm, 140);
    EXPECT_EQ(ride.avg_cadence_rpm, 90);
    EXPECT_EQ(ride.energy_kj, 20u);      // 100 s × 200 W
    EXPECT_EQ(ride.calories_kcal, 19u);  // 19.95 kJ × 0.96

    const auto history_file = h.home / "config" / "ride_history.json";
    EXPECT_NE(read_file(history_file).find("\"title\": \"Ramp and Hold\""), std::string::npos);
    const auto from_file =
        storage::load_ride_history(h.app->config_location(), h.app->config().active_profile());
    EXPECT_EQ(from_file, h.app->rides());

    // Second by second: one sample per riding second, stamped on the wall clock across the
    // 20 s pause, which the track keeps; and the ride file beside the history.
    const core::RideTrack& track = h.app->ride()->track();
    ASSERT_EQ(track.samples.size(), 100u);
    EXPECT_EQ(track.samples.front().second, 1u);
    EXPECT_EQ(track.samples.back().second, 100u);
    EXPECT_EQ(track.samples.back().at - track.samples.front().at, 99s + 20s);
    ASSERT_EQ(track.pauses.size(), 1u);
    EXPECT_EQ(track.pauses[0].end - track.pauses[0].start, 20s);
    EXPECT_EQ(track.samples[10].power_w, std::optional<std::uint16_t>(200));
    EXPECT_EQ(track.samples[10].heart_rate_bpm, std::optional<std::uint8_t>(140));
    EXPECT_FLOAT_EQ(track.samples.back().distance_m, ride.distance_km * 1000);
    EXPECT_EQ(track.segment_starts.size(), h.app->ride()->workout()->segments.size());
    ASSERT_TRUE(h.app->last_ride_file());
    EXPECT_EQ(h.app->last_ride_file()->parent_path(), h.home / "config" / "rides");

    // Nothing ends it a second time: more frames, a late "End Ride".
    ride_for(h, 10s);
    h.app->end_workout_ride();
    EXPECT_EQ(h.app->rides().size(), 1u);
    EXPECT_EQ(storage::load_ride_history(h.app->config_location(), h.app->config().active_profile())
                  .size(),
              1u);
}

// The simulated trainer in the loop: what the application commands is written to the
// trainer's control point as the device manager would, and what the trainer notifies comes
// back as TrainerData, four times a second. Its distance counts from when it connected.
class SimTrainerLoop {
  public:
    explicit SimTrainerLoop(AppHarness& h) : h_(h) { connect_devices(h_); }

    // Runs the trainer and the application for `span`, a quarter second at a time.
    void ride(std::chrono::milliseconds span) {
        for (auto done = 0ms; done < span; done += 250ms) {
            for (const BleCommand& c : h_.take_commands()) {
                if (auto bytes = control_point_write(c)) (void)model_.control_point(*bytes);
            }
            model_.step(0.25);
            const devices::IndoorBikeData data =
                devices::parse_indoor_bike(model_.indoor_bike_data());
            h_.send(ev::TrainerData{static_cast<float>(data.power_w.value_or(0)),
                                    static_cast<float>(data.cadence_rpm.value_or(0)),
                                    data.speed_kmh.value_or(0.0f),
                                    static_cast<float>(data.distance_m.value_or(0))});
            h_.advance(250ms);
            h_.frame();
        }
    }

  private:
    static std::optional<std::vector<std::uint8_t>> control_point_write(const BleCommand& c) {
        if (std::holds_alternative<cmd::RequestControl>(c))
            return devices::encode_request_control();
        if (std::holds_alternative<cmd::StartOrResume>(c)) return devices::encode_start_or_resume();
        if (std::holds_alternative<cmd::Stop>(c)) return devices::encode_stop();
        if (const auto* t = std::get_if<cmd::SetTargetPower>(&c)) {
            return devices::encode_set_target_power(t->watts);
        }
        if (const auto* g = std::get_if<cmd::SetGrade>(&c)) {
            return devices::encode_set_indoor_bike_simulation(g->hundredths);
        }
        return std::nullopt;
    }

    AppHarness& h_;
    devices::central::sim::SimTrainerModel model_{7};
};

TEST(RideEndToEnd, TwoErgRidesWithAPauseStoreTheWorkoutsPowerAndTheSameDistance) {
    // A ramp, a steady block paused in its middle for 20 s, an easy finish; ridden twice with
    // the simulated trainer, with some spinning before, between and after.
    AppHarness h;
    const core::Workout workout =
        make_workout("Block", {{30, 0.5f, 0.75f}, {60, 1.0f, 1.0f}, {30, 0.6f, 0.6f}});
    set_up_rider(h, 200, {workout});
    SimTrainerLoop trainer(h);
    h.frame();

    // What the rider should have ridden: the target of every riding second, weighed alike.
    double target_sum = 0;
    for (std::uint32_t s = 0; s < workout.total_secs; ++s) {
        target_sum += core::target_watts_at(workout, s, 200);
    }
    const double expected_avg_w = target_sum / workout.total_secs;

    trainer.ride(40s);  // spinning on the home page: the trainer counts on
    for (int ride = 0; ride < 2; ++ride) {
        h.app->select_workout(0);
        h.app->start_workout_ride();
        trainer.ride(60s);  // to the middle of the 200 W block
        h.app->pause_ride();
        trainer.ride(20s);
        h.app->resume_ride();
        while (h.app->session_active()) trainer.ride(250ms);
        EXPECT_EQ(h.app->ui().status_message, "Workout complete: Block");
        trainer.ride(30s);  // between the rides
    }

    ASSERT_EQ(h.app->rides().size(), 2u);
    for (const core::RideRecord& ride : h.app->rides()) {
        EXPECT_EQ(ride.duration_secs, 120u);
        // The trainer lags its target by about a second at the start and after the pause.
        EXPECT_NEAR(ride.avg_power_w, expected_avg_w, 4.0);
        EXPECT_NEAR(ride.energy_kj, expected_avg_w * 120 / 1000, 1.0);
    }
    // Same workout, same trainer: the same distance, counted from each ride's start.
    const float first = h.app->rides()[1].distance_km;
    const float second = h.app->rides()[0].distance_km;
    EXPECT_GT(first, 0.5f);
    EXPECT_NEAR(second, first, first * 0.02f);
}

TEST(FreeRideEndToEnd, TwoErgTargetsOfTwentySecondsStoreTheirAverage) {
    AppHarness h;
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 400; });  // the first ERG target: 200 W
    SimTrainerLoop trainer(h);
    h.frame();
    trainer.ride(10s);  // spinning before the start

    h.app->start_free_ride();
    ASSERT_EQ(h.app->ride()->free_ride()->erg_target_w, 200);
    trainer.ride(20s);
    h.app->step_free_ride(2, true);  // +50 W
    ASSERT_EQ(h.app->ride()->free_ride()->erg_target_w, 250);
    trainer.ride(20s);
    h.app->end_workout_ride();

    ASSERT_EQ(h.app->rides().size(), 1u);
    const core::RideRecord& ride = h.app->rides()[0];
    EXPECT_EQ(ride.duration_secs, 40u);
    RecordProperty("avg_power_w", std::to_string(ride.avg_power_w));
    // (20 s × 200 W + 20 s × 250 W) / 40 s = 225 W, less a second of lag at each change.
    EXPECT_NEAR(ride.avg_power_w, 225.0, 4.0);
    EXPECT_LT(ride.avg_power_w, 225.0);
    EXPECT_EQ(ride.elevation_m, 0.0f);
}

TEST(FreeRideEndToEnd, OnAGradeTheSimulatedRiderSlowsAndPushesHarder) {
    AppHarness h;
    SimTrainerLoop trainer(h);
    h.frame();
    h.app->start_free_ride();
    h.app->set_free_ride_mode(app::FreeRideMode::Grade);
    trainer.ride(10s);
    const float flat_power = h.app->sensors().power_w, flat_speed = h.app->sensors().speed_kmh;
    for (int i = 0; i < 10; ++i) h.app->step_free_ride(1, false);  // 5 %
    trainer.ride(10s);
    // The road model: 150 W on the flat, 150 + 15 × 5 = 225 W at 5 %.
    EXPECT_NEAR(flat_power, 150.0f, 5.0f);
    EXPECT_NEAR(h.app->sensors().power_w, 225.0f, 5.0f);
    EXPECT_LT(h.app->sensors().speed_kmh, 0.75f * flat_speed);
    EXPECT_GT(h.app->ride()->elevation_m(), 0.0f);
}

}  // namespace
}  // namespace pelmora::testing
