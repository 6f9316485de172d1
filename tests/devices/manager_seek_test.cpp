// A dropped device that the platform forgot (BlueZ removes the object of one out of reach)
// cannot be connected until it is heard again: the manager scans for it, connects it the
// moment it is heard, and stops only the scan it started itself. Simulated central, on
// simulated time.
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora::devices {
namespace {

using namespace std::chrono_literals;
using central::sim::kSimTrainerId;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::SimHarness;
using ::testing::StartsWith;
using testing::writes_from;

using Payload = std::vector<std::uint8_t>;
using Ms = std::chrono::milliseconds;

const std::string kTrainerBack = "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)";

std::vector<Ms> connects_since(central::sim::SimDevice& device, Ms since) {
    std::vector<Ms> out;
    for (Ms t : device.connect_calls)
        if (t >= since) out.push_back(t - since);
    return out;
}

// What the rider sees of links and scans, without the readings.
std::vector<std::string> without_readings(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out), [](const std::string& e) {
        return !e.starts_with("TrainerData") && !e.starts_with("HeartRateReading");
    });
    return out;
}

std::vector<std::string> seen(SimHarness& h) {
    return without_readings(h.described());
}

// The trainer goes out of reach for `length` and is forgotten at once; the time it went.
Ms trainer_gone_and_forgotten(SimHarness& h, Ms length) {
    const Ms at = h.world().now();
    h.world().schedule_outage(kSimTrainerId, at, length);
    h.world().forget(kSimTrainerId);
    return at;
}

TEST(SeekDroppedDevice, AForgottenTrainerIsScannedForAndHoldsItsTargetWhenHeardAgain) {
    SimHarness h;
    h.connect_sim_trainer();
    h.connect_sim_heart_rate();
    h.send(command::RequestControl{});
    h.send(command::StartOrResume{});
    h.send(command::SetTargetPower{200});
    h.advance(2s);
    ASSERT_FALSE(h.world().scanning());  // the connects ended the rider's scan
    auto& trainer = *h.world().device(kSimTrainerId);
    const std::size_t writes_before = trainer.writes().size();

    const Ms gone_at = trainer_gone_and_forgotten(h, 20s);
    h.advance(19s);
    std::vector<std::string> events = seen(h);
    EXPECT_THAT(events, ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
    // Scanning for it all along, without a connect to a device nobody can reach.
    EXPECT_TRUE(h.world().scanning());
    EXPECT_THAT(connects_since(trainer, gone_at), IsEmpty());

    // Back in reach 20 s after it went: heard, and connected then, not at the schedule's
    // next turn (28 s).
    h.advance(2s);
    events = seen(h);
    EXPECT_THAT(events, ElementsAre("TrainerStatus(Connected)", kTrainerBack));
    EXPECT_THAT(connects_since(trainer, gone_at), ElementsAre(20000ms));
    EXPECT_THAT(writes_from(trainer, writes_before),
                ElementsAre(Payload{0x00}, Payload{0x07}, Payload{0x05, 0xC8, 0x00}));
    EXPECT_EQ(h.world().trainer().target_w(), 200);
    // Our own scan ended with the search, and nobody saw it.
    EXPECT_FALSE(h.world().scanning());
    h.advance(30s);
    EXPECT_THAT(seen(h), Not(Contains(StartsWith("TrainerStatus"))));
}

TEST(SeekDroppedDevice, TheRidersScanGoesOnAfterTheTrainerIsFound) {
    SimHarness h;
    h.connect_sim_trainer();
    h.send(command::StartScan{});
    EXPECT_THAT(seen(h), Contains("ScanStarted"));

    trainer_gone_and_forgotten(h, 5s);
    h.advance(6s);
    const auto events = seen(h);
    EXPECT_THAT(events, Contains(kTrainerBack));
    EXPECT_THAT(events, Not(Contains("ScanStopped")));
    EXPECT_TRUE(h.world().scanning());

    h.send(command::StopScan{});
    EXPECT_THAT(seen(h), ElementsAre("ScanStopped"));
    EXPECT_FALSE(h.world().scanning());
}

TEST(SeekDroppedDevice, TheRiderStoppingTheScanDoesNotEndTheSearch) {
    SimHarness h;
    h.connect_sim_trainer();
    h.send(command::StartScan{});
    h.events();
    trainer_gone_and_forgotten(h, 10s);
    h.advance(2s);
    h.events();

    // The rider sees the scan stop; the radio goes on looking for the trainer.
    h.send(command::StopScan{});
    EXPECT_THAT(seen(h), ElementsAre("ScanStopped"));
    EXPECT_TRUE(h.world().scanning());

    h.advance(9s);
    EXPECT_THAT(seen(h), ElementsAre("TrainerStatus(Connected)", kTrainerBack));
    EXPECT_FALSE(h.world().scanning());
}

TEST(SeekDroppedDevice, TheRidersDisconnectEndsTheSearch) {
    SimHarness h;
    h.connect_sim_trainer();
    h.advance(1s);
    const Ms gone_at = trainer_gone_and_forgotten(h, 30s);
    h.advance(3s);
    ASSERT_TRUE(h.world().scanning());
    h.events();

    h.send(command::Disconnect{core::DeviceRole::Trainer});
    EXPECT_THAT(seen(h), ElementsAre("TrainerStatus(Disconnected)"));
    EXPECT_FALSE(h.world().scanning());
    // Back in reach later: not connected again, nothing reported.
    h.advance(40s);
    EXPECT_THAT(seen(h), IsEmpty());
    EXPECT_THAT(connects_since(*h.world().device(kSimTrainerId), gone_at), IsEmpty());
}

}  // namespace
}  // namespace pelmora::devices
