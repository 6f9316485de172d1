// The simulated backend end to end: both virtual devices connected through the manager and a
// ridden ERG target.
#include "devices/central/sim/sim_trainer_model.hpp"
#include "support/devices/sim_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace pelmora::devices {
namespace {

using central::sim::kSimHeartRateId;
using central::sim::kSimTrainerId;
using central::sim::SimTrainerModel;
using testing::SimHarness;

struct Ride {
    std::vector<event::TrainerData> trainer;
    std::vector<std::uint16_t> heart_rate;
};

// Events of other kinds are skipped, and each vector keeps the order of the input, so front() is
// the earliest sample of a window and back() the latest.
Ride collect(const std::vector<BleEvent>& events) {
    Ride ride;
    for (const auto& e : events) {
        if (auto* t = std::get_if<event::TrainerData>(&e)) ride.trainer.push_back(*t);
        if (auto* r = std::get_if<event::HeartRateReading>(&e)) ride.heart_rate.push_back(r->bpm);
    }
    return ride;
}

TEST(SimBackend, RidesATarget) {
    SimHarness h;
    h.send(command::StartScan{});
    h.send(command::Connect{core::DeviceRole::Trainer, kSimTrainerId});
    h.send(command::Connect{core::DeviceRole::HeartRate, kSimHeartRateId});
    // Drains what scanning and connecting produced, so that the exact counts below cover only the
    // ten simulated seconds.
    h.events();

    // Free ride: a plausible power without a target.
    Ride free_ride = collect((h.advance(std::chrono::seconds(10)), h.events()));
    // 10 s at 4 Hz gives 40 samples. These two are ASSERTs because back() on an empty vector below
    // would be undefined.
    ASSERT_EQ(free_ride.trainer.size(), 40u);     // 4 Hz
    ASSERT_EQ(free_ride.heart_rate.size(), 10u);  // 1 Hz
    EXPECT_NEAR(free_ride.trainer.back().power_w, SimTrainerModel::kFreeRidePowerW, 10);

    h.send(command::SetTargetPower{280});
    // The comma operator runs advance() first and then yields events(), so this window starts
    // right after the new target.
    Ride erg = collect((h.advance(std::chrono::seconds(30)), h.events()));
    EXPECT_LT(erg.trainer.front().power_w, 250);  // a short lag
    EXPECT_NEAR(erg.trainer.back().power_w, 280, 8);
    EXPECT_GT(erg.trainer.back().cadence_rpm, 80);
    EXPECT_GT(erg.trainer.back().speed_kmh, 30);
    // Distance carries on from the free ride; setting a target must not reset it.
    EXPECT_GT(erg.trainer.back().distance_m, free_ride.trainer.back().distance_m);
    EXPECT_GT(erg.heart_rate.back(), free_ride.heart_rate.back());  // follows the effort

    h.send(command::Stop{});
    // Only the last sample is checked, which leaves the power and cadence up to 15 s to run down,
    // yet samples must still arrive after the stop.
    Ride stopped = collect((h.advance(std::chrono::seconds(15)), h.events()));
    EXPECT_EQ(stopped.trainer.back().power_w, 0);
    EXPECT_EQ(stopped.trainer.back().cadence_rpm, 0);
}

}  // namespace
}  // namespace pelmora::devices
