// One ride on its own, without the application around it: a clock the test moves, readings
// the test makes up, and the commands the ride answers with.
#include "app/ride/ride_session.hpp"
#include "core/ramp_test.hpp"
#include "storage/fit/activity_file.hpp"
#include "support/fit_sdk.hpp"
#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;
using devices::BleCommand;
namespace cmd = devices::command;

core::Workout steady_blocks(std::vector<std::pair<std::uint32_t, float>> blocks) {
    core::Workout w;
    w.name = "Blocks";
    std::uint32_t t = 0;
    for (const auto& [secs, fraction] : blocks) {
        w.segments.push_back({"Block", t, secs, fraction, fraction});
        t += secs;
    }
    w.total_secs = t;
    return w;
}

const TrainerAbility kTrainer{true, true, std::nullopt, std::nullopt};
const TrainerAbility kNoTrainer{false, true, std::nullopt, std::nullopt};

// A ride on a test clock whose rider holds whatever the trainer was last asked to hold.
struct Ride {
    explicit Ride(SessionKind kind, TrainerAbility trainer = kTrainer, std::uint16_t ftp = 200)
        : session(RideStart{std::move(kind), "Test", "ride-1", now, wall, core::to_local(wall), ftp,
                            trainer}) {
        note(session.opening_commands());
    }

    void note(const TrainerCommands& commands) {
        for (const auto& c : commands) {
            sent.push_back(c);
            if (const auto* t = std::get_if<cmd::SetTargetPower>(&c)) held_w = t->watts;
            if (std::holds_alternative<cmd::Stop>(c)) held_w = 0;
        }
    }
    TrainerCommands take() { return std::exchange(sent, {}); }

    // Frames every `step` over `span`, the rider on the trainer's target.
    void ride(std::chrono::milliseconds span, std::chrono::milliseconds step = 250ms) {
        for (auto done = 0ms; done < span; done += step) {
            now += step;
            Readings r;
            r.power_w = static_cast<float>(held_w);
            r.cadence_rpm = 90;
            r.speed_kmh = 30;
            r.trainer_live = true;
            r.trainer_cadence = true;
            if (devices) devices(r);
            note(session.tick(now, r));
        }
    }
    void pause(ControlSource from) { note(session.pause(now, from).commands); }
    void resume(ControlSource from) { note(session.resume(now, from).commands); }

    core::MonotonicClock::time_point now{std::chrono::hours(5)};
    core::WallClock::time_point wall{std::chrono::sys_days(std::chrono::year(2026) / 6 / 15)};
    RideSession session;
    TrainerCommands sent;
    std::uint16_t held_w = 0;
    std::function<void(Readings&)> devices;  // changes what the devices report
};

double average_power(const RideSession& s) {
    return s.stats().power_sum / static_cast<double>(s.stats().power_samples);
}

TEST(RideSessionAlone, AWorkoutRiddenOnTargetAveragesItsTimeWeightedTarget) {
    // 60 s at 100 W then 30 s at 250 W (FTP 200): (60 × 100 + 30 × 250) / 90 = 150 W on paper,
    // whatever the frame rate and with a pause in the middle.
    for (const auto step : {250ms, 16ms, 1000ms}) {
        SCOPED_TRACE(step.count());
        Ride r(WorkoutRide{steady_blocks({{60, 0.5f}, {30, 1.25f}})});
        r.ride(45s, step);
        r.pause(ControlSource::RideScreen);
        r.ride(20s, step);
        r.resume(ControlSource::RideScreen);
        r.ride(46s, step);
        ASSERT_TRUE(r.session.complete());
        EXPECT_EQ(r.session.elapsed_secs(), 90u);
        // The trainer hears the new target at the frame after it is due, and holds it from
        // then: at most one frame of the 150 W step is ridden at the old target.
        const double lag_s = std::chrono::duration<double>(step).count();
        EXPECT_NEAR(average_power(r.session), 150.0, 150.0 * lag_s / 90 + 1e-9);
        EXPECT_EQ(r.session.stats().power_samples, 360u);
    }
}

TEST(RideSessionAlone, AResumeFromAnySourceRestoresWhatThePauseStopped) {
    // Paused with the button (the trainer is stopped and drops its target), resumed from the
    // phone: the trainer is started and given its target again, or the ride's average is lost.
    Ride r(WorkoutRide{steady_blocks({{600, 1.0f}})});
    r.ride(30s);
    r.take();
    r.pause(ControlSource::RideScreen);
    EXPECT_EQ(r.take(), std::vector<BleCommand>{cmd::Stop{}});
    r.ride(10s);
    EXPECT_TRUE(r.take().empty());  // nothing starts a stopped trainer while paused
    r.resume(ControlSource::Phone);
    EXPECT_EQ(r.take(), (std::vector<BleCommand>{cmd::StartOrResume{}, cmd::SetTargetPower{200}}));
    r.ride(10s);
    EXPECT_TRUE(r.take().empty());

    // The phone's own pause and resume leave the running trainer alone.
    r.pause(ControlSource::Phone);
    r.ride(5s);
    r.resume(ControlSource::Phone);
    EXPECT_TRUE(r.take().empty());

    // The button's resume always speaks to the trainer, also after the phone's pause.
    r.pause(ControlSource::Phone);
    r.resume(ControlSource::RideScreen);
    EXPECT_EQ(r.take(), (std::vector<BleCommand>{cmd::StartOrResume{}, cmd::SetTargetPower{200}}));
    EXPECT_EQ(r.session.elapsed_secs(), 40u);  // 30 + 10 ridden; the pauses do not count
}

TEST(RideSessionAlone, ASkipThatClearsAButtonPauseStartsTheTrainer) {
    Ride r(WorkoutRide{steady_blocks({{60, 0.5f}, {60, 1.0f}, {60, 0.6f}})});
    r.ride(20s);
    r.pause(ControlSource::RideScreen);
    r.take();
    r.note(r.session.skip_interval(r.now));
    EXPECT_FALSE(r.session.paused());
    EXPECT_EQ(r.take(), (std::vector<BleCommand>{cmd::StartOrResume{}, cmd::SetTargetPower{200}}));
    r.ride(1s);
    EXPECT_EQ(r.session.elapsed_secs(), 21u);  // the skipped time was not ridden
    EXPECT_EQ(r.session.workout_position_secs(), 61u);
}

// 60 s at 100 W, 60 s at 200 W, 60 s at 120 W: 20 s ridden, the rest of the first block
// skipped, 30 s ridden, a 10-s pause, then on to the end. Ridden: 20 + 60 + 60 = 140 s over
// 150 s of wall time. The ride file holds those 140 s, its laps the seconds of each block
// ridden, as a training log decodes it.
TEST(RideSessionAlone, WhatASkipPassesOverIsNeitherRiddenNorRecorded) {
    Ride r(WorkoutRide{steady_blocks({{60, 0.5f}, {60, 1.0f}, {60, 0.6f}})});
    r.ride(20s);
    r.note(r.session.skip_interval(r.now));
    r.ride(30s);
    r.pause(ControlSource::RideScreen);
    r.now += 10s;
    r.resume(ControlSource::RideScreen);
    r.ride(95s);
    ASSERT_TRUE(r.session.complete());
    EXPECT_EQ(r.session.elapsed_secs(), 140u);
    EXPECT_EQ(r.session.workout_position_secs(), 180u);

    const auto finished = r.session.finish(r.now, storage::RiderProfile::create("Ann"));
    ASSERT_TRUE(finished);
    const core::RideTrack& track = finished->track;
    EXPECT_EQ(finished->record.duration_secs, 140u);
    ASSERT_EQ(track.samples.size(), 140u);
    for (std::uint32_t k = 0; k < 140; ++k) EXPECT_EQ(track.samples[k].second, k + 1);
    EXPECT_EQ(track.segment_starts, (std::vector<std::uint32_t>{0, 20, 80}));

    testing::TempDir dir;
    const auto path = dir / "skipped.fit";
    testing::write_file(path, storage::fit::encode_activity(finished->record, track));
    const auto fit = testing::decode_with_fit_sdk(path);
    ASSERT_TRUE(fit.is_object() && fit.contains("laps")) << "no decoder output";
    EXPECT_EQ(fit["records"].size(), 140u);
    ASSERT_EQ(fit["laps"].size(), 3u);
    const double lap_secs[] = {20, 60, 60};
    const int lap_watts[] = {100, 200, 120};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fit["laps"][i]["totalTimerTime"], lap_secs[i]);
        // A lap's maximum is its own: no second of the next block leaks into it.
        EXPECT_EQ(fit["laps"][i]["avgPower"], lap_watts[i]);
        EXPECT_EQ(fit["laps"][i]["maxPower"], lap_watts[i]);
    }
    EXPECT_EQ(fit["laps"][0]["startTime"], fit["sessions"][0]["startTime"]);
    const auto& session = fit["sessions"][0];
    EXPECT_EQ(session["totalTimerTime"], 140.0);
    EXPECT_EQ(session["totalElapsedTime"], 150.0);
    EXPECT_EQ(session["totalDistance"], fit["records"].back()["distance"]);
}

// A ride ends between two whole seconds: what the ride stores is what its records hold.
TEST(RideSessionAlone, TheStoredDistanceIsTheLastRecordsDistance) {
    Ride r(FreeRide{});
    r.ride(45750ms);
    const auto finished = r.session.finish(r.now, storage::RiderProfile::create("Ann"));
    ASSERT_TRUE(finished);
    ASSERT_EQ(finished->track.samples.size(), 45u);
    EXPECT_EQ(finished->record.duration_secs, 45u);
    EXPECT_FLOAT_EQ(finished->record.distance_km * 1000.0f,
                    finished->track.samples.back().distance_m);
}

// Intensity scales what the trainer is asked from then on, within 50–150 %, and the ride
// records what was held; a ramp test's steps are the test and do not scale.
TEST(RideSessionAlone, IntensityScalesTheTargetsHeldFromThenOn) {
    Ride r(WorkoutRide{steady_blocks({{60, 1.0f}, {60, 0.5f}})});
    r.ride(10s);
    EXPECT_EQ(testing::targets_in(r.take()), std::vector<std::uint16_t>{200});
    struct Case {
        int asked, pct;
        std::uint16_t sent;
    };
    const Case cases[] = {{103, 103, 206}, {200, 150, 300}, {10, 50, 100}, {97, 97, 194}};
    for (const Case& c : cases) {
        r.note(r.session.set_intensity(c.asked));
        EXPECT_EQ(r.session.intensity_pct(), c.pct);
        EXPECT_EQ(testing::targets_in(r.take()), std::vector<std::uint16_t>{c.sent}) << c.asked;
    }
    r.ride(55s);  // into the 100 W block: 97 % of it
    EXPECT_EQ(testing::targets_in(r.take()), std::vector<std::uint16_t>{97});
    EXPECT_EQ(r.session.track().samples.back().target_power_w, 97);
    const auto step = r.session.workout_step();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->index, 1u);
    EXPECT_EQ(step->remaining_secs, 55u);

    Ride ramp(WorkoutRide{core::ramp_test_workout()});
    ramp.ride(10s);
    ramp.take();
    EXPECT_FALSE(ramp.session.intensity_adjustable());
    EXPECT_TRUE(ramp.session.set_intensity(120).empty());
    EXPECT_EQ(ramp.session.target_power_w(), 100.0f);
}

TEST(RideSessionAlone, AFreeRideGradeComesBackAfterAPhoneResume) {
    Ride r(FreeRide{});
    r.note(r.session.set_free_ride_mode(FreeRideMode::Grade));
    r.note(r.session.step_free_ride(3, false));  // 1.5 %
    r.take();
    r.pause(ControlSource::RideScreen);
    r.resume(ControlSource::Phone);
    EXPECT_EQ(r.take(),
              (std::vector<BleCommand>{cmd::Stop{}, cmd::StartOrResume{}, cmd::SetGrade{150}}));
}

TEST(RideSessionAlone, ATargetBeyondTheTrainersRangeIsTheLimitEverywhere) {
    // 1.5 × FTP 300 = 450 W asked of a trainer that holds 25…400 W.
    TrainerAbility small = kTrainer;
    small.power = devices::PowerRange{25, 400, 1};
    Ride r(WorkoutRide{steady_blocks({{120, 1.5f}})}, small, 300);
    r.ride(20s);
    EXPECT_EQ(r.session.target_power_w(), 400.0f);
    EXPECT_TRUE(r.session.target_limited());
    EXPECT_EQ(r.take(), (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{},
                                                 cmd::SetTargetPower{400}}));
    ASSERT_FALSE(r.session.track().samples.empty());
    EXPECT_EQ(r.session.track().samples.back().target_power_w, 400);

    // The rider holding what the trainer holds is not told to push harder.
    for (int i = 0; i < 40 * 4; ++i) {
        r.ride(250ms);
        r.session.coach_step(r.now, 0.25, r.wall, 190);
        EXPECT_NE(r.session.coach().message.value_or(""), "Push harder") << i;
    }

    // A target inside the range is not marked.
    Ride easy(WorkoutRide{steady_blocks({{120, 1.0f}})}, small, 300);
    easy.ride(1s);
    EXPECT_EQ(easy.session.target_power_w(), 300.0f);
    EXPECT_FALSE(easy.session.target_limited());
}

TEST(RideSessionAlone, AFreeRideHasATargetOnlyWhileATrainerCanHoldIt) {
    Ride r(FreeRide{}, kNoTrainer, 250);
    EXPECT_EQ(r.take(), (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{}}));
    EXPECT_FALSE(r.session.target_power_w());
    // The coach has no power to ask for at 0 W.
    for (int i = 0; i < 60 * 4; ++i) {
        r.ride(250ms);
        r.session.coach_step(r.now, 0.25, r.wall, 190);
        EXPECT_NE(r.session.coach().message.value_or(""), "Push harder") << i;
    }
    EXPECT_FALSE(r.session.track().samples.back().target_power_w);

    // The trainer connects: the card's 125 W goes out and is the target from then on.
    r.note(r.session.trainer_changed(kTrainer));
    EXPECT_EQ(r.take(), std::vector<BleCommand>{cmd::SetTargetPower{125}});
    EXPECT_EQ(r.session.target_power_w(), 125.0f);

    // It drops: no target meanwhile. It returns: the device side gives it the target it
    // held, so nothing is sent twice.
    r.note(r.session.trainer_changed(kNoTrainer));
    EXPECT_FALSE(r.session.target_power_w());
    r.note(r.session.trainer_changed(kTrainer));
    EXPECT_EQ(r.session.target_power_w(), 125.0f);
    EXPECT_TRUE(r.take().empty());

    // One without a control point never gets a target.
    TrainerAbility meter = kTrainer;
    meter.controllable = false;
    Ride m(FreeRide{}, meter, 250);
    EXPECT_FALSE(m.session.target_power_w());
    EXPECT_TRUE(m.session.step_free_ride(1, false).empty());
}

TEST(RideSessionAlone, TheTrackKeepsOneSamplePerRiddenSecondAndItsPauses) {
    Ride r(FreeRide{});
    r.ride(10s, 100ms);
    r.pause(ControlSource::Phone);
    r.ride(7s);
    r.resume(ControlSource::Phone);
    r.ride(5s, 100ms);
    const auto finished = r.session.finish(r.now, storage::RiderProfile::create("Ann"));
    EXPECT_FALSE(finished);  // 15 s: too short to keep
    const core::RideTrack& track = r.session.track();
    ASSERT_EQ(track.samples.size(), 15u);
    for (std::uint32_t i = 0; i < 15; ++i) EXPECT_EQ(track.samples[i].second, i + 1);
    ASSERT_EQ(track.pauses.size(), 1u);
    EXPECT_EQ(track.pauses[0].end - track.pauses[0].start, 7s);
    // The wall stamps follow the ride's own clock: second 11 came 7 s of pause after second 10.
    EXPECT_EQ(track.samples[10].at - track.samples[9].at, 8s);
    EXPECT_TRUE(r.session.ended());
    EXPECT_FALSE(r.session.target_power_w());
}

TEST(RideSessionAlone, CheckpointsCarryOnlyWhatIsNew) {
    Ride r(FreeRide{});
    const auto rider = storage::RiderProfile::create("Ann");
    r.ride(29s);
    EXPECT_FALSE(r.session.checkpoint_if_due(rider));
    r.ride(1s);
    const auto first = r.session.checkpoint_if_due(rider);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples.size(), 30u);
    EXPECT_EQ(first->record.id, "ride-1");
    EXPECT_EQ(first->record.duration_secs, 30u);
    r.ride(10s);
    EXPECT_FALSE(r.session.checkpoint_if_due(rider));
    const auto now = r.session.checkpoint(rider);  // as at a pause
    EXPECT_EQ(now.samples.size(), 10u);
    EXPECT_EQ(now.samples.front().second, 31u);
}

}  // namespace
}  // namespace pelmora::app

namespace pelmora::app {
namespace {

TEST(RideSessionAlone, AWorkoutFilesMessagesComeAtTheirSeconds) {
    core::Workout w = steady_blocks({{120, 0.6f}});
    w.texts = {{10, "Settle in", 10}, {60, "Half way", 10}};
    Ride r(WorkoutRide{w});
    r.ride(9s);
    EXPECT_FALSE(r.session.coach().message);
    r.ride(1s);
    EXPECT_EQ(r.session.coach().message, "Settle in");
    r.ride(50s);
    EXPECT_EQ(r.session.coach().message, "Half way");
}

}  // namespace
}  // namespace pelmora::app

namespace pelmora::app {
namespace {

TEST(RideSessionAlone, ErgComfortListensOnlyToADeviceThatReportsCadence) {
    // 200 W for FTP 200, legs at 0 rpm as far as any device says: eased to 100 W after 3 s
    // only when a live device reports the cadence; a trainer without a cadence field says
    // nothing about the legs and keeps the full 200 W.
    struct Case {
        const char* devices;
        bool trainer_cadence, cadence_sensor;
        std::uint16_t held_w;
        bool easing;
    };
    const Case cases[] = {
        {"trainer without cadence, nothing else", false, false, 200, false},
        {"trainer reporting 0 rpm", true, false, 100, true},
        {"trainer without cadence, sensor at 0 rpm", false, true, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devices);
        Ride r(WorkoutRide{steady_blocks({{600, 1.0f}})});
        r.devices = [&](Readings& readings) {
            readings.cadence_rpm = 0;
            readings.trainer_cadence = c.trainer_cadence;
            readings.cadence_live = c.cadence_sensor;
            readings.cadence_sensor_live = c.cadence_sensor;
        };
        r.ride(10s);
        EXPECT_EQ(r.held_w, c.held_w);
        EXPECT_EQ(r.session.easing_off(), c.easing);
    }
}

TEST(RideSessionAlone, ARampTestEndsOnlyOnLiveSignsOfFailure) {
    // After the 5-minute warm-up at 100 W the first step is 120 W. Each case rides 60 s of
    // the step with the devices as given; the test ends 5 s into a failure, never on
    // readings gone stale.
    struct Case {
        const char* devices;
        bool trainer_live, trainer_cadence;
        float cadence_rpm, power_w;
        bool ends;
    };
    const Case cases[] = {
        {"trainer gone: stale zeros", false, true, 0, 0, false},
        {"trainer without cadence, on target", true, false, 0, 120, false},
        {"trainer without cadence, under half the step", true, false, 0, 55, true},
        {"trainer without cadence, just over half", true, false, 0, 61, false},
        {"cadence 30 rpm", true, true, 30, 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devices);
        Ride r(WorkoutRide{core::ramp_test_workout()});
        r.ride(300s);
        ASSERT_FALSE(r.session.complete());
        r.devices = [&](Readings& readings) {
            readings.trainer_live = c.trainer_live;
            readings.trainer_cadence = c.trainer_cadence;
            readings.cadence_rpm = c.cadence_rpm;
            readings.power_w = c.power_w;
        };
        r.ride(4500ms);
        EXPECT_FALSE(r.session.complete()) << "under 5 s";
        r.ride(50s);
        EXPECT_EQ(r.session.complete(), c.ends);
        if (!c.ends) {
            // Back to a live trainer and a turning rider: the test goes on where it was.
            r.devices = nullptr;
            r.ride(5s);
            EXPECT_FALSE(r.session.complete());
            EXPECT_EQ(r.held_w, 120);
        }
    }
}

}  // namespace
}  // namespace pelmora::app
