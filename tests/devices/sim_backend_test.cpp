// The simulated backend end to end: both virtual devices connected through the manager, a
// ridden ERG target, and the models behind them.
#include "devices/device_thread.hpp"
#include "devices/central/sim/sim_trainer_model.hpp"
#include "devices/parsers/indoor_bike_data.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace pelmora::devices {
namespace {

using central::sim::kSimHeartRateId;
using central::sim::kSimTrainerId;
using central::sim::SimTrainerModel;
using testing::SimHarness;

// The samples of one stretch of riding, split by source and kept in order of arrival, so front()
// is the earliest and back() the latest.
struct Ride {
    std::vector<event::TrainerData> trainer;
    std::vector<std::uint16_t> heart_rate;
};

// Events of other kinds are skipped, so status changes do not disturb the sample counts.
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
    h.send(command::ConnectTrainer{kSimTrainerId});
    h.send(command::ConnectHeartRate{kSimHeartRateId});
    // Drains the scan and connection events, so that the counts below cover just the ten seconds
    // that follow.
    h.events();

    // Free ride: a plausible power without a target.
    Ride free_ride = collect((h.advance(std::chrono::seconds(10)), h.events()));
    // These have to be assertions that end the test, since back() is called on both vectors
    // further down.
    ASSERT_EQ(free_ride.trainer.size(), 40u);     // 4 Hz
    ASSERT_EQ(free_ride.heart_rate.size(), 10u);  // 1 Hz
    EXPECT_NEAR(free_ride.trainer.back().power_w, SimTrainerModel::kFreeRidePowerW, 10);

    h.send(command::SetTargetPower{280});
    // The comma expression advances the simulated time first and then drains the events this
    // produced; the other order would collect nothing from these 30 seconds.
    Ride erg = collect((h.advance(std::chrono::seconds(30)), h.events()));
    // The first sample comes soon after the new target, while the power is still climbing from the
    // free ride level.
    EXPECT_LT(erg.trainer.front().power_w, 250);  // a short lag
    EXPECT_NEAR(erg.trainer.back().power_w, 280, 8);
    EXPECT_GT(erg.trainer.back().cadence_rpm, 80);
    EXPECT_GT(erg.trainer.back().speed_kmh, 30);
    EXPECT_GT(erg.trainer.back().distance_m, free_ride.trainer.back().distance_m);
    EXPECT_GT(erg.heart_rate.back(), free_ride.heart_rate.back());  // follows the effort

    h.send(command::Stop{});
    // Only the last sample of the 15 seconds has to be zero, which leaves the model time to run
    // down.
    Ride stopped = collect((h.advance(std::chrono::seconds(15)), h.events()));
    EXPECT_EQ(stopped.trainer.back().power_w, 0);
    EXPECT_EQ(stopped.trainer.back().cadence_rpm, 0);
}

// The calls build on each other: a target is refused with result 0x05 until opcode 0x00 has been
// accepted, after which the same bytes succeed. Each reply is 0x80, the opcode and the result.
TEST(SimTrainerModel, ControlPointResponses) {
    SimTrainerModel model(7);
    using B = std::vector<std::uint8_t>;
    EXPECT_EQ(model.control_point(B{0x05, 0xC8, 0x00}), (B{0x80, 0x05, 0x05}));  // no control yet
    EXPECT_EQ(model.control_point(B{0x00}), (B{0x80, 0x00, 0x01}));
    EXPECT_EQ(model.control_point(B{0x05, 0xC8, 0x00}), (B{0x80, 0x05, 0x01}));
    EXPECT_EQ(model.target_w(), 200);
    // With one of its two parameter bytes absent, the target is answered with result 0x03.
    EXPECT_EQ(model.control_point(B{0x05, 0xC8}), (B{0x80, 0x05, 0x03}));
    EXPECT_EQ(model.control_point(B{0x08, 0x01}), (B{0x80, 0x08, 0x01}));
    EXPECT_TRUE(model.stopped());
    EXPECT_EQ(model.control_point(B{0x42}), (B{0x80, 0x42, 0x02}));
}

// Sends the model's own payload through the parser, so encoder and decoder have to agree on field
// order and units. Speed may differ by its 0.01 resolution, and distance is compared in whole
// metres, cut off rather than rounded.
TEST(SimTrainerModel, IndoorBikeDataParsesBack) {
    SimTrainerModel model(3);
    model.control_point(std::vector<std::uint8_t>{0x00});
    model.control_point(std::vector<std::uint8_t>{0x05, 0xFA, 0x00});
    // 40 steps of 0.25 s are ten seconds of riding towards 0x00FA = 250 W.
    for (int i = 0; i < 40; ++i) model.step(0.25);
    const auto parsed = parse_indoor_bike(model.indoor_bike_data());
    // The optionals are dereferenced below, so a field that is not there has to end the test here.
    ASSERT_TRUE(parsed.power_w && parsed.cadence_rpm && parsed.speed_kmh && parsed.distance_m);
    EXPECT_NEAR(*parsed.power_w, model.power_w(), 1);
    EXPECT_NEAR(*parsed.speed_kmh, model.speed_kmh(), 0.01);
    EXPECT_EQ(*parsed.distance_m, static_cast<std::uint32_t>(model.distance_m()));
}

// Runs the manager on a real thread, reached only through the two channels. The empty optional
// returned by the spawn means that it reported no error.
TEST(BleManagerThread, SpawnRunsTheSimulatedBackend) {
    auto [cmd_tx, cmd_rx] = core::channel<BleCommand>();
    auto [event_tx, event_rx] = core::channel<BleEvent>();
    ASSERT_EQ(spawn_device_manager(std::move(cmd_rx), event_tx, "sim"), std::nullopt);
    cmd_tx.send(command::StartScan{});
    // Wait (bounded) for the thread to answer; no timing is asserted.
    std::vector<std::string> seen;
    // Ends at four events or after 500 waits of 10 ms, about five seconds, so a silent thread
    // fails the comparison instead of hanging the test.
    for (int i = 0; i < 500 && seen.size() < 4; ++i) {
        while (auto e = event_rx.try_recv()) seen.push_back(testing::describe(*e));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(
                          "AdapterReady", "ScanStarted",
                          "DeviceDiscovered(5E:1A:00:00:00:01, Torvel Sim Trainer, Trainer)",
                          "DeviceDiscovered(5E:1A:00:00:00:02, Torvel Sim HR, HeartRate)"));
}

}  // namespace
}  // namespace pelmora::devices
