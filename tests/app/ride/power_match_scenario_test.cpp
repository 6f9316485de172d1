// Rides with the simulated power meter and a tiring rider, through the application, the
// device manager and the simulated devices on one test clock. Expectations from the
// workout's numbers: the meter reads 5 % less than the trainer (its drivetrain), and the
// trainer must be asked that much more for the meter to read the target.
#include "support/ride_script.hpp"
#include "support/sim_ride.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora::testing {
namespace {

using devices::ConnectionState;
using devices::DeviceRole;
using devices::central::sim::kSimPowerMeterId;

// The time-weighted target of riding seconds [from, to).
double target_average(const core::Workout& w, std::uint16_t ftp, std::uint32_t from,
                      std::uint32_t to) {
    double sum = 0;
    for (std::uint32_t s = from; s < to; ++s) sum += core::target_watts_at(w, s, ftp);
    return sum / (to - from);
}

// The recorded power of the ride's riding seconds [from, to) (the track counts from 1).
double recorded_average(const core::RideTrack& track, std::uint32_t from, std::uint32_t to) {
    double sum = 0;
    int n = 0;
    for (const core::RideSample& s : track.samples) {
        if (s.second <= from || s.second > to || !s.power_w) continue;
        sum += *s.power_w;
        ++n;
    }
    return n ? sum / n : 0.0;
}

TEST(PowerMatch, TheMeterReadsTheWorkoutsTargetWhileTheTrainerWorksHarder) {
    AppHarness h;
    const core::Workout workout =
        make_workout("Match", {{120, 0.8f, 0.8f}, {180, 1.0f, 1.0f}, {120, 0.7f, 0.7f}});
    set_up_rider(h, 250, {workout});
    SimRide ride(h, {.power_meter = true});
    ASSERT_EQ(h.app->sensors().state(DeviceRole::PowerMeter), ConnectionState::Connected);
    h.app->select_workout(0);
    h.app->start_workout_ride();

    double trainer_sum = 0, meter_sum = 0;
    int seconds = 0;
    bool matching_shown = false;
    while (h.app->session_active()) {
        ride.step();
        if (!h.app->session_active()) break;
        matching_shown = matching_shown || h.app->ride()->power_match();
        const auto elapsed = h.app->ride()->elapsed_secs();
        // The trainer's own power against the meter's, past the first minute.
        if (elapsed > 60) {
            trainer_sum += ride.world().trainer().smooth_power_w();
            meter_sum += h.app->sensors().power_w;
            ++seconds;
        }
    }
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_TRUE(matching_shown);
    const core::RideTrack& track = h.app->ride()->track();
    const double expected = target_average(workout, 250, 60, 420);
    const double stored = recorded_average(track, 60, 420);
    RecordProperty("target_avg_after_1min_w", std::to_string(expected));
    RecordProperty("meter_avg_after_1min_w", std::to_string(stored));
    RecordProperty("trainer_to_meter", std::to_string(trainer_sum / meter_sum));
    RecordProperty("stored_avg_power_w", std::to_string(h.app->rides()[0].avg_power_w));
    // (120 s × 200 W + 180 s × 250 W + 120 s × 175 W − 60 s × 200 W) / 360 s = 216.7 W.
    EXPECT_NEAR(expected, 216.67, 0.01);
    EXPECT_NEAR(stored, expected, expected * 0.02);
    // The trainer holds about 1 / 0.95 of what the meter reads.
    EXPECT_NEAR(trainer_sum / meter_sum, 1.0 / 0.95, 0.02);
    // The stored record's power is the meter's too, first minute included.
    EXPECT_NEAR(h.app->rides()[0].avg_power_w, target_average(workout, 250, 0, 420),
                target_average(workout, 250, 0, 420) * 0.03);
}

TEST(PowerMatch, AMeterDroppedForTenSecondsFallsBackToTheTrainerThenMatchesAgain) {
    AppHarness h;
    const core::Workout workout = make_workout("Steady", {{400, 0.8f, 0.8f}});
    set_up_rider(h, 250, {workout});  // 200 W
    SimRide ride(h, {.power_meter = true});
    h.app->select_workout(0);
    h.app->start_workout_ride();
    ride.ride(120s);
    ASSERT_TRUE(h.app->ride()->power_match());
    const auto matched = ride.world().trainer().target_w();
    ASSERT_TRUE(matched);
    EXPECT_GT(*matched, 205);  // 200 W / 0.95 = 210.5 W
    RecordProperty("matched_target_w", std::to_string(*matched));

    ride.world().schedule_outage(kSimPowerMeterId, ride.world().now(), 10s);
    ride.ride(2s);
    // A short drop keeps the offset.
    EXPECT_EQ(ride.world().trainer().target_w(), matched);
    EXPECT_FALSE(h.app->sensors().power_from_meter());
    ride.ride(3s);
    // Gone for more than 3 s: the plain target, and the trainer's power is the ride's.
    EXPECT_EQ(ride.world().trainer().target_w(), std::optional<std::uint16_t>(200));
    EXPECT_FALSE(h.app->ride()->power_match());
    ride.ride(3s);
    EXPECT_NEAR(h.app->sensors().power_w, 200.0f, 8.0f);
    const auto dropped_second = static_cast<std::uint32_t>(h.app->ride()->elapsed_secs());
    const core::RideSample& during = h.app->ride()->track().samples.back();
    ASSERT_TRUE(during.power_w);
    EXPECT_NEAR(*during.power_w, 200, 8);  // recorded from the trainer meanwhile
    EXPECT_EQ(during.target_power_w, std::optional<std::uint16_t>(200));

    // Back within the reconnect schedule, then matching again from a fresh offset.
    ride.ride(20s);
    EXPECT_EQ(h.app->sensors().state(DeviceRole::PowerMeter), ConnectionState::Connected);
    EXPECT_TRUE(h.app->sensors().power_from_meter());
    EXPECT_TRUE(h.app->ride()->power_match());
    ride.ride(60s);
    const double after =
        recorded_average(h.app->ride()->track(), dropped_second + 50, dropped_second + 80);
    RecordProperty("meter_avg_after_return_w", std::to_string(after));
    EXPECT_NEAR(after, 200.0, 4.0);
    EXPECT_GT(*ride.world().trainer().target_w(), 205);
}

TEST(ErgComfort, AFadingRiderIsEasedOffAndGetsTheTargetBackInFiveSeconds) {
    AppHarness h;
    const core::Workout workout = make_workout("Long", {{240, 0.8f, 0.8f}});
    set_up_rider(h, 250, {workout});  // 200 W
    // The rider fades 60 s after the start of the simulation, for 20 s.
    SimRide ride(h, {.rider = {std::chrono::milliseconds(60s)}});
    h.app->select_workout(0);
    h.app->start_workout_ride();

    std::optional<std::chrono::milliseconds> low_at, eased_at, up_at, full_at;
    bool message_shown = false;
    std::optional<std::uint16_t> recorded_while_eased;
    for (int i = 0; i < 4 * 120; ++i) {
        ride.step();
        const auto now = ride.world().now();
        const float cadence = h.app->sensors().cadence_rpm;
        const auto target = ride.world().trainer().target_w();
        if (!low_at && cadence > 0 && cadence < 40) low_at = now;
        if (low_at && !eased_at && target == std::optional<std::uint16_t>(100)) {
            eased_at = now;
            message_shown = h.app->ride()->easing_off();
            recorded_while_eased = h.app->ride()->track().samples.back().target_power_w;
        }
        if (eased_at && !up_at && cadence > 60) up_at = now;
        if (up_at && !full_at && target == std::optional<std::uint16_t>(200)) full_at = now;
    }
    ASSERT_TRUE(low_at && eased_at && up_at && full_at);
    const double to_ease = std::chrono::duration<double>(*eased_at - *low_at).count();
    const double to_full = std::chrono::duration<double>(*full_at - *up_at).count();
    RecordProperty("seconds_low_to_eased", std::to_string(to_ease));
    RecordProperty("seconds_up_to_full", std::to_string(to_full));
    // 3 s under 40 rpm, then half the target within 4 s.
    EXPECT_GE(to_ease, 3.0);
    EXPECT_LE(to_ease, 3.0 + 4.0);
    // Five steps, one per second.
    EXPECT_NEAR(to_full, 5.0, 0.75);
    EXPECT_TRUE(message_shown);
    EXPECT_EQ(recorded_while_eased, std::optional<std::uint16_t>(200));  // the workout's own
    EXPECT_FALSE(h.app->ride()->easing_off());
}

}  // namespace
}  // namespace pelmora::testing
