// The trainer link: connect sequence, notifications and failures on the simulated central.
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/short_uuid.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using central::Uuid;
using central::sim::kSimTrainerId;
using testing::attempt_with_fault;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::SimHarness;
using testing::u;

TEST(TrainerLink, NotificationsBecomeTrainerData) {
    SimHarness h;
    h.connect_sim_trainer();
    auto trainer = h.world().device(kSimTrainerId);
    trainer->notify(u(gatt::kIndoorBikeData),
                    {0x54, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x10, 0x27, 0x00, 0xFA, 0x00});
    trainer->notify(u(gatt::kIndoorBikeData), {0x41, 0x00, 0xC8, 0x00});
    trainer->notify(u(gatt::kIndoorBikeData), {0x00, 0x00, 0xE1, 0x2E});
    trainer->notify(u(gatt::kFitnessMachineStatus), {0x04});
    trainer->notify(u(gatt::kCyclingPowerMeasurement), {0x00, 0x00, 0xAC, 0x0D});
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerData(250, 90, 25, 10000)", "TrainerData(200, 90, 25, 10000)"));
}

TEST(TrainerLink, WithoutControlPointConnectsToBeRiddenButNotControlled) {
    SimHarness h;
    const Uuid ftms = u(gatt::kFitnessMachineService);
    auto device =
        h.world().add_device({"NC:01", "No Control", {ftms}, {{u(gatt::kIndoorBikeData), ftms}}});
    h.world().announce("NC:01");
    h.events();
    h.send(command::ConnectTrainer{"NC:01"});
    const auto events = h.events();
    std::vector<std::string> described;
    for (const auto& e : events) described.push_back(testing::describe(e));
    EXPECT_THAT(described, ElementsAre("TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                                       "TrainerConnected(NC:01, No Control)"));
    EXPECT_EQ(testing::connected_capabilities(events),
              (TrainerCapabilities{false, std::nullopt, std::nullopt}));
    EXPECT_TRUE(device->subscribed(u(gatt::kIndoorBikeData)));
    EXPECT_TRUE(device->writes().empty());
    // Its readings still reach the ride.
    device->notify(u(gatt::kIndoorBikeData), {0x40, 0x00, 0xC8, 0x00, 0xFA, 0x00});
    EXPECT_THAT(h.described(), ::testing::Contains(::testing::StartsWith("TrainerData(")));
}

TEST(TrainerLink, FitnessMachineOnlyTrainerConnects) {
    SimHarness h;
    const Uuid ftms = u(gatt::kFitnessMachineService);
    auto device = h.world().add_device({"FM:01",
                                        std::nullopt,
                                        {ftms},
                                        {{u(gatt::kIndoorBikeData), ftms},
                                         {u(gatt::kFitnessMachineStatus), ftms},
                                         {u(gatt::kFitnessMachineControlPoint), ftms}}});
    h.events();
    h.world().announce("FM:01");
    EXPECT_THAT(h.described(), ElementsAre("DeviceDiscovered(FM:01, Unknown Device, Trainer)"));
    h.send(command::ConnectTrainer{"FM:01"});
    EXPECT_THAT(h.described(), ElementsAre("TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                                           "TrainerConnected(FM:01, Unknown Device)"));
    for (auto c :
         {gatt::kIndoorBikeData, gatt::kFitnessMachineStatus, gatt::kFitnessMachineControlPoint}) {
        EXPECT_TRUE(device->subscribed(u(c)));
    }
}

TEST(TrainerLink, Failures) {
    const std::vector<testing::FaultCase> cases = {
        {"subscribe",
         [](auto& d) { d.faults.subscribe_fails = u(gatt::kFitnessMachineStatus); },
         {"TrainerStatus(Connecting)", "TrainerStatus(Disconnected)",
          "Error(Subscribe 00002ada-0000-1000-8000-00805f9b34fb: Notify not permitted)"}},
        {"discovery",
         [](auto& d) { d.faults.discovery_error = "Services unresolved"; },
         {"TrainerStatus(Connecting)", "TrainerStatus(Disconnected)",
          "Error(Services unresolved)"}},
        {"write",
         [](auto& d) { d.faults.write_error = "Write refused"; },
         {"TrainerStatus(Connecting)", "TrainerStatus(Disconnected)", "Error(Write refused)"}},
        {"notification stream",
         [](auto& d) { d.faults.notifications_error = "No stream"; },
         {"TrainerStatus(Connecting)", "TrainerStatus(Connected)",
          "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)",
          "Error(Trainer notification stream failed)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            attempt_with_fault(kSimTrainerId, command::ConnectTrainer{kSimTrainerId}, c.fault),
            c.expected)
            << c.what;
    }
}

TEST(TrainerLink, StreamEndsSilentlyWhenTheLinkDrops) {
    SimHarness h;
    h.connect_sim_trainer();
    // Out of reach: the reconnect that follows cannot make it back yet.
    h.world().device(kSimTrainerId)->out_of_range = true;
    h.world().drop_link(kSimTrainerId);
    h.advance(std::chrono::seconds(2));
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
}

}  // namespace
}  // namespace pelmora::devices
