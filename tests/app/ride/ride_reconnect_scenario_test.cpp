// Rides through the whole chain on one test clock: the application, the device manager and
// the simulated trainer and strap, with links that drop in the middle of the workout.
#include "support/ride_script.hpp"
#include "support/sim_ride.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace pelmora::testing {
namespace {

using devices::ConnectionState;
using devices::central::sim::kSimHeartRateId;
using devices::central::sim::kSimTrainerId;
using Bytes = std::vector<std::uint8_t>;

TEST(RideReconnect, ATrainerDroppedInAnErgBlockComesBackOnTheBlocksTarget) {
    AppHarness h;
    set_up_rider(h, 200,
                 {make_workout("Block", {{60, 0.5f, 0.5f}, {120, 1.0f, 1.0f}, {60, 0.6f, 0.6f}})});
    SimRide ride(h);
    ASSERT_EQ(h.app->sensors().trainer_state(), ConnectionState::Connected);
    h.app->select_workout(0);
    h.app->start_workout_ride();
    ride.ride(90s);  // half a minute into the 200 W block
    ASSERT_EQ(ride.world().trainer().target_w(), 200);

    auto& trainer = *ride.world().device(kSimTrainerId);
    const std::size_t writes_before = trainer.writes().size();
    ride.world().schedule_outage(kSimTrainerId, ride.world().now(), 4s);
    ride.ride(1s);
    EXPECT_EQ(h.app->sensors().trainer_state(), ConnectionState::Connecting);
    EXPECT_THAT(h.app->reconnect_notices(), ::testing::ElementsAre("Reconnecting trainer\u2026"));
    EXPECT_FALSE(h.app->sensors().trainer_live());
    EXPECT_TRUE(h.app->session_active());  // the ride goes on

    // Back on the retry 8 s after the drop (the link returned after 4 s).
    ride.ride(8s);
    EXPECT_EQ(h.app->sensors().trainer_state(), ConnectionState::Connected);
    EXPECT_THAT(h.app->reconnect_notices(), ::testing::IsEmpty());
    std::vector<Bytes> after;
    for (std::size_t i = writes_before; i < trainer.writes().size(); ++i)
        after.push_back(trainer.writes()[i].bytes);
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(std::vector<Bytes>(after.begin(), after.begin() + 3),
              (std::vector<Bytes>{{0x00}, {0x07}, {0x05, 0xC8, 0x00}}));
    ride.ride(3s);
    EXPECT_EQ(ride.world().trainer().target_w(), 200);
    EXPECT_NEAR(h.app->sensors().power_w, 200.0f, 10.0f);
    EXPECT_TRUE(h.app->sensors().trainer_live());

    while (h.app->session_active()) ride.step();
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_EQ(h.app->rides()[0].duration_secs, 240u);
    EXPECT_EQ(h.app->ui().status_message, "Workout complete: Block");
}

// Twenty drops of trainer and strap at random moments of a 20-minute workout.
TEST(RideReconnect, ChaosTwentyDropsInATwentyMinuteWorkout) {
    AppHarness h;
    set_up_rider(
        h, 250,
        {make_workout(
            "Chaos",
            {{300, 0.5f, 0.8f}, {300, 0.9f, 0.9f}, {300, 0.7f, 1.0f}, {300, 0.6f, 0.6f}})});
    SimRide ride(h);
    h.app->select_workout(0);
    h.app->start_workout_ride();

    std::mt19937 random(19);
    const auto ride_start = ride.world().now();
    int trainer_drops = 0;
    for (int k = 0; k < 20; ++k) {
        const bool trainer = random() % 2 == 0;
        trainer_drops += trainer;
        const auto at = ride_start + std::chrono::seconds(30 + 57 * k + random() % 20);
        const auto length = std::chrono::seconds(1 + random() % 15);
        ride.world().schedule_outage(trainer ? kSimTrainerId : kSimHeartRateId, at, length);
    }
    ASSERT_GT(trainer_drops, 3);

    int returns = 0;
    bool away = false;
    while (h.app->session_active()) {
        ride.step();
        const bool connected = h.app->sensors().trainer_state() == ConnectionState::Connected;
        if (away && connected) {
            ++returns;
            // Back: on the ride's current target straight away.
            ride.step();
            if (h.app->session_active()) {
                const auto target = h.app->ride()->target_power_w();
                ASSERT_TRUE(target);
                EXPECT_EQ(ride.world().trainer().target_w(), static_cast<std::uint16_t>(*target))
                    << "return " << returns;
            }
        }
        away = !connected;
    }
    EXPECT_EQ(returns, trainer_drops);
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_EQ(h.app->rides()[0].duration_secs, 1200u);
}

}  // namespace
}  // namespace pelmora::testing
