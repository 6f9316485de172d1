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

// Drives the trainer, power meter and cadence sensor roles end to end over a simulated central:
// commands enter through the harness, raw GATT notifications through the simulated device, and the
// resulting events are compared as text. Reading the events also takes them away, so an expected
// list holds just what happened since the last read, in order. Devices added by hand are announced
// before the Connect command, while connect_sim_trainer leaves a trainer connected with its
// connection events already consumed.
TEST(TrainerLink, NotificationsBecomeTrainerData) {
    SimHarness h;
    h.connect_sim_trainer();
    auto trainer = h.world().device(kSimTrainerId);
    // Flags 0x0054 announce cadence, distance and power; speed is present because bit 0 is clear.
    // Little-endian fields: 0x09C4 is 2500 hundredths or 25 km/h, 0x00B4 is 180 half-revolutions
    // or 90 rpm, 0x002710 is 10000 m, 0x00FA is 250 W.
    trainer->notify(u(gatt::kIndoorBikeData),
                    {0x54, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x10, 0x27, 0x00, 0xFA, 0x00});
    // Bit 0 set means no speed field, so this carries power alone (0x00C8, 200 W); the other
    // values in the second event are kept from the first notification.
    trainer->notify(u(gatt::kIndoorBikeData), {0x41, 0x00, 0xC8, 0x00});
    // Speed 0x2EE1 is 120.01 km/h, just over the 120 km/h limit, so nothing is left to report.
    trainer->notify(u(gatt::kIndoorBikeData), {0x00, 0x00, 0xE1, 0x2E});
    trainer->notify(u(gatt::kFitnessMachineStatus), {0x04});
    // 0x0DAC is 3500 W, above the 3000 W limit, and there is no crank data. The exact two-element
    // list below also shows that this message and the two before it raise no event.
    trainer->notify(u(gatt::kCyclingPowerMeasurement), {0x00, 0x00, 0xAC, 0x0D});
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerData(250, 90, 25, 10000)", "TrainerData(200, 90, 25, 10000)"));
}

// Only a device we can control is a trainer; one without a control point fails "As Trainer"
// and connects as what it is.
TEST(TrainerLink, WithoutControlPointFailsAsTrainerAndConnectsAsPowerMeter) {
    SimHarness h;
    const Uuid cps = u(gatt::kCyclingPowerService);
    auto device = h.world().add_device(
        {"NC:01", "Crank Meter", {cps}, {{u(gatt::kCyclingPowerMeasurement), cps}}});
    h.world().announce("NC:01");
    // Takes the discovery event away so that the next list starts at the Connect.
    h.events();
    h.send(command::Connect{core::DeviceRole::Trainer, "NC:01"});
    EXPECT_THAT(
        h.described(),
        ElementsAre("TrainerStatus(Connecting)", "TrainerStatus(Disconnected)",
                    "Error(Characteristic 00002ad9-0000-1000-8000-00805f9b34fb not found)"));
    // The missing characteristic is noticed before anything is written to the device.
    EXPECT_TRUE(device->writes().empty());

    // The failed attempt leaves the device free to connect in another role, without a new
    // announcement.
    h.send(command::Connect{core::DeviceRole::PowerMeter, "NC:01"});
    EXPECT_THAT(h.described(),
                ElementsAre("PowerMeterStatus(Connecting)", "PowerMeterStatus(Connected)",
                            "PowerMeterConnected(NC:01, Crank Meter)"));
    EXPECT_TRUE(device->writes().empty());  // nothing is ever written to a power meter
    // 200 W with crank data: 10 revolutions at event time 0x0400, then one more 1 s later.
    device->notify(u(gatt::kCyclingPowerMeasurement),
                   {0x20, 0x00, 0xC8, 0x00, 0x0A, 0x00, 0x00, 0x04});
    // Event times count 1/1024 s: 0x0800 - 0x0400 = 1024 ticks is 1 s, and one revolution in it is
    // 60 rpm. The first sample has nothing to be compared with, so its cadence is -1.
    device->notify(u(gatt::kCyclingPowerMeasurement),
                   {0x20, 0x00, 0xCA, 0x00, 0x0B, 0x00, 0x00, 0x08});
    // Without crank data the cadence goes back to -1; the 60 rpm before it is not carried over as
    // a trainer's reading would be.
    device->notify(u(gatt::kCyclingPowerMeasurement), {0x00, 0x00, 0xD0, 0x07});  // 2000 W
    EXPECT_THAT(h.described(), ElementsAre("PowerMeterData(200, -1)", "PowerMeterData(202, 60)",
                                           "PowerMeterData(2000, -1)"));
}

TEST(TrainerLink, CadenceSensorReportsCrankCadence) {
    SimHarness h;
    const Uuid csc = u(gatt::kCyclingSpeedCadenceService);
    auto device =
        h.world().add_device({"CS:01", "Crank", {csc}, {{u(gatt::kCscMeasurement), csc}}});
    h.world().announce("CS:01");
    h.events();
    h.send(command::Connect{core::DeviceRole::CadenceSensor, "CS:01"});
    EXPECT_THAT(h.described(),
                ElementsAre("CadenceSensorStatus(Connecting)", "CadenceSensorStatus(Connected)",
                            "CadenceSensorConnected(CS:01, Crank)"));
    // Crank only; 2 revolutions in 1.5 s are 80 rpm; then wheel and crank data.
    device->notify(u(gatt::kCscMeasurement), {0x02, 0x64, 0x00, 0x00, 0x10});
    // Revolutions go from 100 to 102 and time from 0x1000 to 0x1600, which is 1536 ticks or 1.5 s.
    // The first sample raises no event at all, hence two events for three notifications.
    device->notify(u(gatt::kCscMeasurement), {0x02, 0x66, 0x00, 0x00, 0x16});
    // Flags 0x03 put six bytes of wheel data before the crank data, which the parser has to step
    // over: revolution 103 at 0x1900 is one turn in 768 ticks (0.75 s), again 80 rpm.
    device->notify(u(gatt::kCscMeasurement), {0x03, 1, 0, 0, 0, 0, 0, 0x67, 0x00, 0x00, 0x19});
    EXPECT_THAT(h.described(), ElementsAre("CadenceData(80)", "CadenceData(80)"));
    h.send(command::Disconnect{core::DeviceRole::CadenceSensor});
    EXPECT_THAT(h.described(), ElementsAre("CadenceSensorStatus(Disconnected)"));
    EXPECT_FALSE(device->connected());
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
    // Clears earlier events first, because here the discovery event itself is checked, including
    // the name shown for a device that has none.
    h.events();
    h.world().announce("FM:01");
    EXPECT_THAT(h.described(), ElementsAre("DeviceDiscovered(FM:01, Unknown Device, Trainer)"));
    h.send(command::Connect{core::DeviceRole::Trainer, "FM:01"});
    EXPECT_THAT(h.described(), ElementsAre("TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                                           "TrainerConnected(FM:01, Unknown Device)"));
    // Connecting must subscribe to all three, or data, status changes or control responses would
    // not arrive.
    for (auto c :
         {gatt::kIndoorBikeData, gatt::kFitnessMachineStatus, gatt::kFitnessMachineControlPoint}) {
        EXPECT_TRUE(device->subscribed(u(c)));
    }
}

TEST(TrainerLink, Failures) {
    // The first three faults strike while connecting and end in Disconnected followed by the
    // error. The stream fault shows only after the connection is up, so the trainer stays
    // Connected and just the error is added.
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
            attempt_with_fault(kSimTrainerId,
                               command::Connect{core::DeviceRole::Trainer, kSimTrainerId}, c.fault),
            c.expected)
            << c.what;
    }
}

TEST(TrainerLink, StreamEndsSilentlyWhenTheLinkDrops) {
    SimHarness h;
    h.connect_sim_trainer();
    // Out of reach: the reconnect that follows cannot make it back yet.
    h.world().device(kSimTrainerId)->out_of_range = true;
    // The range is cut before the link drops; the other way round, the reconnect could succeed and
    // add events to the list.
    h.world().drop_link(kSimTrainerId);
    h.advance(std::chrono::seconds(2));
    // No "notification stream failed" error may appear: a stream that ends with its link is part
    // of the disconnect, unlike the stream fault above.
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
}

}  // namespace
}  // namespace pelmora::devices
