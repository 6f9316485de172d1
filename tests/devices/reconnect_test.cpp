// The automatic reconnect of saved devices: matching, the plan's completion, failures.
#include "devices/device_matching.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using central::Uuid;
using central::sim::kSimHeartRateId;
using central::sim::kSimTrainerId;
using core::SavedDevice;
using ::testing::ElementsAre;
using testing::SimHarness;

// The simulated world reports the trainer before the strap, which fixes the order of these two
// texts in the lists below.
const std::string kTrainerFound =
    "DeviceDiscovered(5E:1A:00:00:00:01, Torvel Sim Trainer, Trainer)";
const std::string kStrapFound = "DeviceDiscovered(5E:1A:00:00:00:02, Torvel Sim HR, HeartRate)";

// A saved device matches on an equal id or, failing that, on an equal name with ASCII case
// ignored. Empty fields do not count as equal, so an entry with neither id nor name cannot pick up
// a nameless device.
TEST(DeviceMatches, Rules) {
    struct Case {
        SavedDevice saved;
        ScannedDevice scanned;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"AA", "Kickr"}, {"AA", "Other", DeviceKind::Trainer}, true},
        {{"AA", "Kickr"}, {"BB", "KICKR", DeviceKind::Trainer}, true},  // id differs, name matches
        {{"", "Torvel Sim Trainer"}, {"BB", "torvel SIM trainer", DeviceKind::Trainer}, true},
        {{"", "Kickr"}, {"BB", "Kickr2", DeviceKind::Trainer}, false},
        {{"", "Kickr"}, {"BB", "Kick", DeviceKind::Trainer}, false},
        {{"", ""}, {"", "", DeviceKind::Unknown}, false},  // neither id nor name
        {{"", ""}, {"BB", "Kickr", DeviceKind::Trainer}, false},
        {{"AA", ""}, {"aa", "", DeviceKind::Trainer}, false},  // ids compare byte for byte
        // Only ASCII letters fold: "É" and "é" differ.
        {{"", "Caf\u00c9"}, {"BB", "caf\u00e9", DeviceKind::Unknown}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device_matches(c.saved, c.scanned), c.expected)
            << c.saved.name << " / " << c.scanned.name;
    }
}

// Heart rate is decided first, so a device offering both kinds of service is classed as a monitor.
// A list without any of the four services gives Unknown. The order of the scan filter is pinned
// here too.
TEST(ClassifyDevice, HeartRateWinsOverTrainerServices) {
    using namespace gatt;
    const auto u = [](std::uint16_t v) { return Uuid::from_u16(v); };
    EXPECT_EQ(classify_device({u(kFitnessMachineService), u(kHeartRateService)}),
              DeviceKind::HeartRate);
    EXPECT_EQ(classify_device({u(kCyclingPowerService)}), DeviceKind::Trainer);
    EXPECT_EQ(classify_device({u(kCyclingSpeedCadenceService)}), DeviceKind::Trainer);
    EXPECT_EQ(classify_device({u(0x180F)}), DeviceKind::Unknown);
    EXPECT_EQ(classify_device({}), DeviceKind::Unknown);
    EXPECT_EQ(scan_filter_services(),
              (std::vector<Uuid>{u(kFitnessMachineService), u(kCyclingPowerService),
                                 u(kCyclingSpeedCadenceService), u(kHeartRateService)}));
}

// The plan has no trainer entry, so the trainer is discovered but left alone. Once the monitor is
// connected nothing is open any more, and the plan stops the scan and reports that it is done.
TEST(ReconnectSaved, OnlyHeartRateCompletesWhenTheMonitorConnects) {
    SimHarness h;
    // Drains what is already queued, so that the list below holds only what the command caused.
    h.events();
    h.send(command::ReconnectSaved{{std::nullopt, SavedDevice{kSimHeartRateId, "Torvel Sim HR"}}});
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kTrainerFound, kStrapFound,
                            "HeartRateStatus(Connecting)", "HeartRateStatus(Connected)",
                            "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)", "ScanStopped",
                            "Status(Saved devices connected)"));
    // The scan has to end in the simulated world as well, not just in the reported events.
    EXPECT_FALSE(h.world().scanning());
}

// The saved ids are empty, so the names alone link the entries to the devices. Each device is
// connected as soon as it is discovered, before the next discovery is reported, and the scan stops
// only after both roles are connected.
TEST(ReconnectSaved, BothEntriesByCaseInsensitiveName) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{
        {SavedDevice{"", "TORVEL sim trainer"}, SavedDevice{"", "torvel sim hr"}}});
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kTrainerFound,
                            "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)", kStrapFound,
                            "HeartRateStatus(Connecting)", "HeartRateStatus(Connected)",
                            "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)", "ScanStopped",
                            "Status(Saved devices connected)"));
}

// With neither role saved, not even ReconnectStarted is sent.
TEST(ReconnectSaved, EmptyPlanDoesNothing) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{});
    EXPECT_TRUE(h.described().empty());
}

// The first scan has already reported both devices, yet they have to be discovered again, because
// the plan acts on discoveries. No ScanStopped is sent for the earlier scan. Neither device
// matches the entry, so the plan stays open.
TEST(ReconnectSaved, WhileScanningStartsTheScanAgain) {
    SimHarness h;
    h.send(command::StartScan{});
    h.events();
    h.send(command::ReconnectSaved{{SavedDevice{"nobody", "Nobody"}, std::nullopt}});
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kTrainerFound, kStrapFound));
}

// Both id and name match the saved trainer, but the device is classed as HeartRate, and the
// trainer entry does not accept that kind. No connection attempt is expected.
TEST(ReconnectSaved, DeviceWithHeartRateAndTrainerServicesIsNotTheTrainer) {
    SimHarness h;
    using namespace gatt;
    h.world().add_device(
        {"CC:01",
         "Combo",
         {Uuid::from_u16(kHeartRateService), Uuid::from_u16(kFitnessMachineService)},
         {}});
    h.events();
    h.send(command::ReconnectSaved{{SavedDevice{"CC:01", "Combo"}, std::nullopt}});
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kTrainerFound, kStrapFound,
                            "DeviceDiscovered(CC:01, Combo, HeartRate)"));
}

TEST(ReconnectSaved, FailedAttemptReportsTheRoleDisconnected) {
    SimHarness h;
    // The fault has to be in place before the command, because the connection is attempted while
    // the command is being handled, as soon as the trainer is discovered.
    h.world().device(kSimTrainerId)->faults.refuse_connection = "Connection refused";
    h.events();
    h.send(
        command::ReconnectSaved{{SavedDevice{kSimTrainerId, "Torvel Sim Trainer"}, std::nullopt}});
    // The role goes back to Disconnected before the error is reported. The scan carries on after
    // the failure, so the strap is still discovered and no ScanStopped appears.
    EXPECT_THAT(
        h.described(),
        ElementsAre("ReconnectStarted", "ScanStarted", kTrainerFound, "TrainerStatus(Connecting)",
                    "TrainerStatus(Disconnected)", "Error(Connection refused)", kStrapFound));
    // The plan stays active: the next sighting tries again and completes it.
    h.world().device(kSimTrainerId)->faults.refuse_connection.reset();
    h.world().announce(kSimTrainerId);
    EXPECT_THAT(h.described(),
                ElementsAre(kTrainerFound, "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)",
                            "ScanStopped", "Status(Saved devices connected)"));
}

// A role connected by an explicit command fills the plan's entry as well. The saved trainer is
// "gone" while the connected one has another id, so what counts is that the role is connected, not
// which device fills it.
TEST(ReconnectSaved, ExplicitConnectCountsTowardsThePlan) {
    SimHarness h;
    h.events();
    h.send(
        command::ReconnectSaved{{SavedDevice{"gone", "Gone"}, SavedDevice{kSimHeartRateId, ""}}});
    h.events();  // the monitor is back; the trainer entry is still open
    h.send(command::ConnectTrainer{kSimTrainerId});
    h.events();
    // Completion is checked only after a discovery.
    h.world().announce(kSimTrainerId);
    const auto events = h.described();
    // Calling back() on an empty vector is undefined, so the test has to end here if nothing
    // arrived.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Status(Saved devices connected)");
}

// StopScan ends the scanning but not the plan: a later StartScan discovers the saved trainer and
// an attempt follows without a second ReconnectSaved.
TEST(ReconnectSaved, SurvivesStopScan) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{{SavedDevice{"late", "Late Trainer"}, std::nullopt}});
    h.send(command::StopScan{});
    h.events();
    // Added after the first scan has stopped, so only the second one can find it. Its id differs
    // from the saved "late", which leaves the name to make the match.
    h.world().add_device(
        {"LL:01", "Late Trainer", {Uuid::from_u16(gatt::kCyclingPowerService)}, {}});
    h.send(command::StartScan{});
    const auto events = h.described();
    // Found, but it has no control point: the attempt fails and the role is reported back.
    EXPECT_THAT(events, ::testing::Contains("TrainerStatus(Connecting)"));
    EXPECT_THAT(events,
                ::testing::Contains(
                    "Error(Characteristic 00002ad9-0000-1000-8000-00805f9b34fb not found)"));
}

}  // namespace
}  // namespace pelmora::devices
