// Event sequences of the device manager on the simulated central, the automatic reconnect of
// saved devices among them.
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/short_uuid.hpp"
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
using ::testing::IsEmpty;
using testing::kSimHeartRateFound;
using testing::kSimTrainerFound;
using testing::SimHarness;
using testing::u;

using Payload = std::vector<std::uint8_t>;

// Keeps the payloads in the order they were written and drops the characteristic each one went to.
// A test that cares about the target characteristic has to look at `writes()` itself.
std::vector<Payload> written(central::sim::SimDevice& device) {
    std::vector<Payload> out;
    for (const auto& w : device.writes()) out.push_back(w.bytes);
    return out;
}

// Nothing is sent here: the manager looks for the adapter on its own as soon as it runs, so this
// event opens the output of any test that does not take it off first.
TEST(BleManagerStartUp, ReportsTheAdapter) {
    SimHarness h;
    EXPECT_THAT(h.described(), ElementsAre("AdapterReady"));
}

TEST(BleManagerStartUp, Failures) {
    // One way for start-up to fail. Adapter faults go in through the options the harness is built
    // with; the event stream fault is set on the finished world.
    struct Case {
        central::sim::SimOptions options;
        std::optional<std::string> events_error;
        std::vector<std::string> expected;
    };
    // Starts from the quiet options so that just the adapter count and the adapter error differ
    // between the cases.
    auto options = [](std::size_t adapters, std::optional<std::string> error) {
        auto o = SimHarness::quiet();
        o.adapter_count = adapters;
        o.adapters_error = std::move(error);
        return o;
    };
    // The expected lists show the order of start-up: the adapter is looked up first and the event
    // stream opened second. A failing stream is therefore reported after AdapterReady, while both
    // adapter failures come without it.
    const std::vector<Case> cases = {
        {options(0, {}), {}, {"AdapterUnavailable(No Bluetooth adapter found)"}},
        {options(1, "Radio off"), {}, {"AdapterUnavailable(Radio off)"}},
        {options(1, {}),
         "No event stream",
         {"AdapterReady", "AdapterUnavailable(No event stream)"}},
    };
    for (const auto& c : cases) {
        // Each case needs a harness of its own, because a failed start-up ends the manager for
        // good.
        SimHarness h(c.options);
        // Has to be set before `described()` lets the manager get as far as opening its event
        // stream; later it would have no effect on this run.
        h.world().faults.events_error = c.events_error;
        EXPECT_EQ(h.described(), c.expected);
        // The manager has ended: commands are no longer read.
        h.send(command::StartScan{});
        // A running manager would have answered with ScanStarted or an error, so silence shows
        // that the command was left unread.
        EXPECT_THAT(h.described(), IsEmpty());
    }
}

// A repeated command in the state it asks for is dropped without an event. Each simulated device
// is listed once, which shows that no second scan was begun behind the single ScanStarted.
TEST(BleManagerScan, StartTwiceStartsOnce) {
    SimHarness h;
    h.send(command::StartScan{});
    h.send(command::StartScan{});
    EXPECT_THAT(h.described(),
                ElementsAre("AdapterReady", "ScanStarted", kSimTrainerFound, kSimHeartRateFound));
    h.send(command::StopScan{});
    h.send(command::StopScan{});
    EXPECT_THAT(h.described(), ElementsAre("ScanStopped"));
}

TEST(BleManagerScan, StopWithoutScanEmitsNothing) {
    SimHarness h;
    // Takes AdapterReady off, so that the check below sees just what the command caused. Many
    // tests here open the same way.
    h.events();
    h.send(command::StopScan{});
    EXPECT_THAT(h.described(), IsEmpty());
}

TEST(BleManagerScan, StartFailureIsAnError) {
    SimHarness h;
    // Start-up is not touched by this fault: AdapterReady still comes, and the refused scan gives
    // an error in place of ScanStarted.
    h.world().faults.scan_error = "Scan refused";
    h.send(command::StartScan{});
    EXPECT_THAT(h.described(), ElementsAre("AdapterReady", "Error(Scan refused)"));
}

TEST(BleManagerScan, DevicesOfferingNoneOfOurServicesAreNotListed) {
    auto options = SimHarness::quiet();
    // Without this the built-in trainer and heart rate monitor would be found as well and add to
    // the expected list.
    options.default_devices = false;
    SimHarness h(options);
    h.world().add_device({"KB:01", "Desk Keyboard", {u(0x1812)}, {}});
    h.world().add_device({"TR:01", "Trainer", {u(gatt::kFitnessMachineService)}, {}});
    h.send(command::StartScan{});
    EXPECT_THAT(h.described(), ElementsAre("AdapterReady", "ScanStarted",
                                           "DeviceDiscovered(TR:01, Trainer, Trainer)"));
    // Heard all the same (another program's scan asks for everything).
    h.world().announce("KB:01");
    // A scan of ours is still running at this point, so it is the missing service, not a stopped
    // scan, that keeps the keyboard off the list.
    EXPECT_THAT(h.described(), IsEmpty());
}

// An explicit connect ends a running scan. The order matters to the display: Connecting is
// reported first, then the end of the scan, then the outcome.
TEST(BleManagerConnect, TrainerDuringScan) {
    SimHarness h;
    h.send(command::StartScan{});
    h.events();
    h.send(command::Connect{core::DeviceRole::Trainer, kSimTrainerId});
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Connecting)", "ScanStopped", "TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)"));
    // Request Control, then Start or Resume.
    EXPECT_THAT(written(*h.world().device(kSimTrainerId)),
                ElementsAre(Payload{0x00}, Payload{0x07}));
    // Asks the simulated radio itself; the ScanStopped event alone would not prove that the scan
    // had ended there.
    EXPECT_FALSE(h.world().scanning());
}

// The scan is given up before the attempt is made, so a refusal leaves it stopped and no second
// ScanStarted follows. The role goes back to Disconnected before the error is reported.
TEST(BleManagerConnect, RefusedTrainerDuringScan) {
    SimHarness h;
    h.world().device(kSimTrainerId)->faults.refuse_connection = "Connection refused";
    h.send(command::StartScan{});
    h.events();
    h.send(command::Connect{core::DeviceRole::Trainer, kSimTrainerId});
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Connecting)", "ScanStopped",
                            "TrainerStatus(Disconnected)", "Error(Connection refused)"));
}

// Connecting is reported before the id is looked up, so a failed lookup must take the role back to
// Disconnected. Otherwise the display would keep showing an attempt that has ended.
TEST(BleManagerConnect, UnknownIdIsNotFound) {
    SimHarness h;
    h.events();
    h.send(command::Connect{core::DeviceRole::Trainer, "AA:BB"});
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Connecting)", "TrainerStatus(Disconnected)",
                            "Error(Device AA:BB not found \u2014 try scanning again)"));
    h.send(command::Connect{core::DeviceRole::HeartRate, "AA:BB"});
    EXPECT_THAT(h.described(),
                ElementsAre("HeartRateStatus(Connecting)", "HeartRateStatus(Disconnected)",
                            "Error(Device AA:BB not found \u2014 try scanning again)"));
}

// The answer does not depend on a device being there. Whoever asked can wait for Disconnected
// without knowing whether the role was filled.
TEST(BleManagerConnect, DisconnectWithoutDeviceStillReportsDisconnected) {
    SimHarness h;
    h.events();
    h.send(command::Disconnect{core::DeviceRole::Trainer});
    h.send(command::Disconnect{core::DeviceRole::HeartRate});
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Disconnected)", "HeartRateStatus(Disconnected)"));
}

TEST(BleManagerConnect, TrainerCommandsWithoutTrainerDoNothing) {
    SimHarness h;
    // The scan makes the trainer known without connecting it, so the commands below have a device
    // they could wrongly reach.
    h.send(command::StartScan{});
    h.events();
    for (BleCommand c :
         std::vector<BleCommand>{command::SetTargetPower{200}, command::RequestControl{},
                                 command::StartOrResume{}, command::Stop{}}) {
        h.send(c);
    }
    EXPECT_THAT(h.described(), IsEmpty());
    EXPECT_THAT(h.world().device(kSimTrainerId)->writes(), IsEmpty());
}

// Seven writes are expected: two made by the connect itself (0x00, 0x07) and one for each of the
// five commands, in the order sent.
TEST(BleManagerConnect, TrainerCommandsWriteTheControlPoint) {
    SimHarness h;
    h.connect_sim_trainer();
    h.send(command::RequestControl{});
    h.send(command::StartOrResume{});
    h.send(command::SetTargetPower{250});
    // Chosen to show the byte order, as its two bytes are both nonzero and differ: the low byte
    // goes first, giving 0x23, 0x01 after the opcode 0x05. The target of 250 is 0x00FA and becomes
    // 0xFA, 0x00 in the same way.
    h.send(command::SetTargetPower{0x0123});
    h.send(command::Stop{});
    h.settle();
    const auto writes = written(*h.world().device(kSimTrainerId));
    // Must stop the test on a mismatch, since the iterator arithmetic below skips the connect's
    // two writes and needs at least that many.
    ASSERT_EQ(writes.size(), 7u);
    EXPECT_THAT(std::vector<Payload>(writes.begin() + 2, writes.end()),
                ElementsAre(Payload{0x00}, Payload{0x07}, Payload{0x05, 0xFA, 0x00},
                            Payload{0x05, 0x23, 0x01}, Payload{0x08, 0x01}));
    // `written()` has dropped the characteristics, so they are checked on the device's own record,
    // the connect's writes included.
    for (const auto& w : h.world().device(kSimTrainerId)->writes()) {
        EXPECT_EQ(w.characteristic, u(gatt::kFitnessMachineControlPoint));
    }
}

TEST(BleManagerConnect, DisconnectReleasesTheSlot) {
    SimHarness h;
    h.connect_sim_heart_rate();
    h.send(command::Disconnect{core::DeviceRole::HeartRate});
    // The manager took the monitor out of its slot first, so the platform's own
    // disconnection event does not report it a second time.
    EXPECT_THAT(h.described(), ElementsAre("HeartRateStatus(Disconnected)"));
    // The event says that the slot is free; this says that the link itself was closed too.
    EXPECT_FALSE(h.world().device(kSimHeartRateId)->connected());
}

// Sets a lost link against a wanted disconnect. After the drop the manager goes back to Connecting
// by itself; after the Disconnect command it reports Disconnected and leaves it at that.
TEST(BleManagerLinkLoss, ADropIsReportedAndTheDeviceTakenBack) {
    SimHarness h;
    h.connect_sim_trainer();
    h.world().drop_link(kSimTrainerId);
    // Still in reach: the first try, made at once, gets it back.
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)",
                            "TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)"));
    h.send(command::SetTargetPower{180});
    h.settle();
    // 180 is 0xB4, so the payload is 0x05, 0xB4, 0x00. It arrives through the new link, which
    // shows that the slot holds the reconnected trainer and not the lost one.
    EXPECT_EQ(h.world().device(kSimTrainerId)->writes().back().bytes, (Payload{0x05, 0xB4, 0x00}));
    h.send(command::Disconnect{core::DeviceRole::Trainer});
    EXPECT_THAT(h.described(), ElementsAre("TrainerStatus(Disconnected)"));
    EXPECT_FALSE(h.world().device(kSimTrainerId)->connected());
}

TEST(BleManagerLinkLoss, TargetsSentWhileTheTrainerIsAwayAreNotWritten) {
    SimHarness h;
    h.connect_sim_trainer();
    // Has to come before the drop: the first try is made at once and would otherwise bring the
    // trainer straight back, as in the test above.
    h.world().device(kSimTrainerId)->out_of_range = true;
    h.world().drop_link(kSimTrainerId);
    EXPECT_THAT(h.described(),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
    h.send(command::SetTargetPower{180});
    // The target causes neither an error nor a status change; the role stays at Connecting.
    EXPECT_THAT(h.described(), IsEmpty());
    EXPECT_EQ(h.world().device(kSimTrainerId)->writes().size(), 2u);  // only the connect's writes
}

TEST(BleManagerCommands, RunAheadOfAFloodOfDiscoveries) {
    SimHarness h;
    h.connect_sim_trainer();
    auto trainer = h.world().device(kSimTrainerId);
    // Empty until the hook runs, so that a write that did not happen is told apart from one made
    // with zero discoveries before it.
    std::optional<std::size_t> discoveries_at_write;
    // Runs in the middle of the write, so the events it takes are those the manager had sent by
    // then. It is installed after the connect, whose two writes would otherwise trigger it as
    // well.
    trainer->on_write = [&](const Uuid&, std::span<const std::uint8_t>) {
        std::size_t count = 0;
        for (const auto& e : h.take_sent_events())
            count += std::holds_alternative<event::DeviceDiscovered>(e);
        discoveries_at_write = count;
    };
    // A thousand advertisements are queued before the target arrives.
    for (int i = 0; i < 1000; ++i) h.world().announce(kSimHeartRateId);
    h.send(command::SetTargetPower{220});
    h.settle();
    ASSERT_TRUE(discoveries_at_write.has_value());
    // Zero means that the target went out before the first of the thousand waiting advertisements
    // was handled. The count of 1000 further down shows that they were put off, not lost.
    EXPECT_EQ(*discoveries_at_write, 0u);
    EXPECT_EQ(trainer->writes().back().bytes, (Payload{0x05, 0xDC, 0x00}));
    std::size_t discovered = 0;
    for (const auto& e : h.events())
        discovered += std::holds_alternative<event::DeviceDiscovered>(e);
    EXPECT_EQ(discovered, 1000u);
}

// Five commands' worth of order in one list: no command overtakes another, but commands go ahead
// of waiting discoveries. That is why the sightings of both scans, two devices each, come after
// the second ScanStarted.
TEST(BleManagerCommands, ExecuteInArrivalOrder) {
    SimHarness h;
    h.send(command::StartScan{});
    h.send(command::StopScan{});
    h.send(command::Disconnect{core::DeviceRole::Trainer});
    h.send(command::StartScan{});
    EXPECT_THAT(h.described(),
                ElementsAre("AdapterReady", "ScanStarted", "ScanStopped",
                            "TrainerStatus(Disconnected)", "ScanStarted", kSimTrainerFound,
                            kSimHeartRateFound, kSimTrainerFound, kSimHeartRateFound));
}

// In a plan the first entry is the trainer and the second the heart rate monitor; empty entries
// are not waited for. The trainer is listed but left alone, as the plan does not name it. Unlike
// an explicit connect, an attempt made for a plan lets the scan run on until the plan is complete.
TEST(ReconnectSaved, OnlyHeartRateCompletesWhenTheMonitorConnects) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{
        {std::nullopt, SavedDevice{kSimHeartRateId, "Torvel Sim HR"}, {}, {}}});
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kSimTrainerFound, kSimHeartRateFound,
                            "HeartRateStatus(Connecting)", "HeartRateStatus(Connected)",
                            "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)", "ScanStopped",
                            "Status(Saved devices connected)"));
    EXPECT_FALSE(h.world().scanning());
}

// With an empty id the name decides, and its case does not count: "TORVEL sim trainer" finds
// "Torvel Sim Trainer".
TEST(ReconnectSaved, BothEntriesByCaseInsensitiveName) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{
        {SavedDevice{"", "TORVEL sim trainer"}, SavedDevice{"", "torvel sim hr"}, {}, {}}});
    // Both sightings are handled before either attempt, which run beside the loop.
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kSimTrainerFound, kSimHeartRateFound,
                            "TrainerStatus(Connecting)", "HeartRateStatus(Connecting)",
                            "TrainerStatus(Connected)",
                            "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)",
                            "HeartRateStatus(Connected)",
                            "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)", "ScanStopped",
                            "Status(Saved devices connected)"));
}

// A plan with no entry is dropped before ReconnectStarted, so it neither starts a scan nor reports
// itself complete.
TEST(ReconnectSaved, EmptyPlanDoesNothing) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{});
    EXPECT_TRUE(h.described().empty());
}

// The scan is begun afresh, without a ScanStopped between, so devices that the earlier scan had
// already listed are heard again and can be matched with the plan. This plan names a device that
// is not around, so the new scan goes on.
TEST(ReconnectSaved, WhileScanningStartsTheScanAgain) {
    SimHarness h;
    h.send(command::StartScan{});
    h.events();
    h.send(command::ReconnectSaved{{SavedDevice{"nobody", "Nobody"}, std::nullopt, {}, {}}});
    EXPECT_THAT(h.described(), ElementsAre("ReconnectStarted", "ScanStarted", kSimTrainerFound,
                                           kSimHeartRateFound));
}

TEST(ReconnectSaved, DeviceWithHeartRateAndTrainerServicesIsNotTheTrainer) {
    SimHarness h;
    using namespace gatt;
    // Offering both services makes the kind HeartRate. Id and name both match the saved trainer,
    // yet the kind rules the device out and no attempt follows its listing.
    h.world().add_device({"CC:01", "Combo", {u(kHeartRateService), u(kFitnessMachineService)}, {}});
    h.events();
    h.send(command::ReconnectSaved{{SavedDevice{"CC:01", "Combo"}, std::nullopt, {}, {}}});
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kSimTrainerFound, kSimHeartRateFound,
                            "DeviceDiscovered(CC:01, Combo, HeartRate)"));
}

TEST(ReconnectSaved, FailedAttemptReportsTheRoleDisconnected) {
    SimHarness h;
    h.world().device(kSimTrainerId)->faults.refuse_connection = "Connection refused";
    h.events();
    h.send(command::ReconnectSaved{
        {SavedDevice{kSimTrainerId, "Torvel Sim Trainer"}, std::nullopt, {}, {}}});
    // The error does not end the plan: there is no ScanStopped here, so the scan goes on for the
    // next try.
    EXPECT_THAT(h.described(),
                ElementsAre("ReconnectStarted", "ScanStarted", kSimTrainerFound, kSimHeartRateFound,
                            "TrainerStatus(Connecting)", "TrainerStatus(Disconnected)",
                            "Error(Connection refused)"));
    // The plan stays active: a sighting once the retry pause is over tries again and
    // completes it.
    h.world().device(kSimTrainerId)->faults.refuse_connection.reset();
    h.advance(std::chrono::seconds(10));
    h.world().announce(kSimTrainerId);
    EXPECT_THAT(
        h.described(),
        ElementsAre(kSimTrainerFound, "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                    "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)", "ScanStopped",
                    "Status(Saved devices connected)"));
}

TEST(ReconnectSaved, DeviceOutsideOurServicesIsListedWhenThePlanNamesIt) {
    auto options = SimHarness::quiet();
    options.default_devices = false;
    SimHarness h(options);
    const Uuid vendor = *Uuid::parse("6e400001-b5a3-f393-e0a9-e50e24dcca9e");
    // The control point sits under the vendor service. The trainer role needs that characteristic,
    // so the connect at the end can succeed although the Fitness Machine service is missing.
    h.world().add_device(
        {"VT:01", "Vendor Trainer", {vendor}, {{u(gatt::kFitnessMachineControlPoint), vendor}}});
    h.world().add_device({"NN:01", std::nullopt, {vendor}, {}});
    h.events();
    // The strap was saved without a name: only the name we show for it.
    h.send(command::ReconnectSaved{
        {SavedDevice{"", "vendor trainer"}, SavedDevice{"", "Unknown Device"}, {}, {}}});
    // Neither device is heard through the scan alone, as it asks for our services; each has to be
    // announced below.
    EXPECT_THAT(h.described(), ElementsAre("ReconnectStarted", "ScanStarted"));
    // A nameless stranger does not carry that name.
    h.world().announce("NN:01");
    EXPECT_THAT(h.described(), IsEmpty());
    // Found by its name and connected.
    h.world().announce("VT:01");
    // The kind Unknown does not rule a device out for the trainer entry, unlike HeartRate. The
    // plan stays open for the strap, so neither ScanStopped nor the completion status follows.
    EXPECT_THAT(h.described(), ElementsAre("DeviceDiscovered(VT:01, Vendor Trainer, Unknown)",
                                           "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                                           "TrainerConnected(VT:01, Vendor Trainer)"));
}

// A trainer that is around but refuses the link advertises several times a second; each
// attempt may hold the device thread for long (BlueZ waits up to 30 s for its services).
TEST(ReconnectSaved, AFailedDeviceIsTriedAgainOnlyAfterTenSeconds) {
    SimHarness h;
    auto trainer = h.world().device(kSimTrainerId);
    trainer->faults.refuse_connection = "Connection refused";
    h.events();
    h.send(command::ReconnectSaved{
        {SavedDevice{kSimTrainerId, "Torvel Sim Trainer"}, std::nullopt, {}, {}}});
    // The four events of one refused attempt, kept apart by index because the monitor's sighting
    // falls between the trainer's own sighting and the attempt.
    const std::vector<std::string> refused = {kSimTrainerFound, "TrainerStatus(Connecting)",
                                              "TrainerStatus(Disconnected)",
                                              "Error(Connection refused)"};
    EXPECT_THAT(h.described(), ElementsAre("ReconnectStarted", "ScanStarted", refused[0],
                                           kSimHeartRateFound, refused[1], refused[2], refused[3]));

    // Heard again meanwhile: listed, not tried.
    h.world().announce(kSimTrainerId);
    // The first failure is at 0 s. At 9.75 s the trainer is still passed over; another 0.25 s
    // makes the full 10 s, and it is tried again.
    h.advance(std::chrono::milliseconds(9750));
    h.world().announce(kSimTrainerId);
    EXPECT_THAT(h.described(), ElementsAre(kSimTrainerFound, kSimTrainerFound));
    h.advance(std::chrono::milliseconds(250));
    h.world().announce(kSimTrainerId);
    h.world().announce(kSimTrainerId);
    // The second sighting comes while the first one's attempt is under way: only listed.
    EXPECT_THAT(h.described(), ElementsAre(kSimTrainerFound, kSimTrainerFound, refused[1],
                                           refused[2], refused[3]));

    // The next pause counts from the last failure.
    trainer->faults.refuse_connection.reset();
    // Now 19.75 s in, 9.75 s after the second failure. The trainer would accept the link by this
    // time, but the pause still holds; at 20 s it is tried and connected.
    h.advance(std::chrono::milliseconds(9750));
    h.world().announce(kSimTrainerId);
    EXPECT_THAT(h.described(), ElementsAre(kSimTrainerFound));
    h.advance(std::chrono::milliseconds(250));
    h.world().announce(kSimTrainerId);
    EXPECT_THAT(
        h.described(),
        ElementsAre(kSimTrainerFound, "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                    "TrainerConnected(5E:1A:00:00:00:01, Torvel Sim Trainer)", "ScanStopped",
                    "Status(Saved devices connected)"));
}

// A new plan is a new start: its devices are tried at once.
TEST(ReconnectSaved, ANewPlanTriesAtOnce) {
    SimHarness h;
    h.world().device(kSimHeartRateId)->faults.refuse_connection = "Connection refused";
    h.events();
    // An id with an empty name is enough for a match, the reverse of the entries that carry just a
    // name.
    const command::ReconnectSaved plan{{std::nullopt, SavedDevice{kSimHeartRateId, ""}, {}, {}}};
    h.send(plan);
    EXPECT_THAT(h.described(), ::testing::Contains("Error(Connection refused)"));
    h.world().device(kSimHeartRateId)->faults.refuse_connection.reset();
    // The clock has not been advanced since the refusal, so the ten-second pause would still block
    // the device if it carried over from the first plan.
    h.send(plan);
    const auto events = h.described();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Status(Saved devices connected)");
}

// An entry is settled by its role being filled, whichever device fills it: the plan names "gone",
// and connecting the simulated trainer completes it all the same.
TEST(ReconnectSaved, ExplicitConnectCountsTowardsThePlan) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{
        {SavedDevice{"gone", "Gone"}, SavedDevice{kSimHeartRateId, ""}, {}, {}}});
    h.events();  // the monitor is back; the trainer entry is still open
    h.send(command::Connect{core::DeviceRole::Trainer, kSimTrainerId});
    // Takes off the events of the connect, so that the status checked at the end must come from
    // the announcement.
    h.events();
    // Completion is checked only after a discovery.
    h.world().announce(kSimTrainerId);
    const auto events = h.described();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Status(Saved devices connected)");
}

// StopScan ends the scan but not the plan, so an ordinary StartScan later on still serves it. The
// saved id "late" differs from the device's "LL:01": the name alone makes the match.
TEST(ReconnectSaved, SurvivesStopScan) {
    SimHarness h;
    h.events();
    h.send(command::ReconnectSaved{{SavedDevice{"late", "Late Trainer"}, std::nullopt, {}, {}}});
    h.send(command::StopScan{});
    h.events();
    const Uuid ftms = u(gatt::kFitnessMachineService);
    h.world().add_device(
        {"LL:01", "Late Trainer", {ftms}, {{u(gatt::kFitnessMachineControlPoint), ftms}}});
    h.send(command::StartScan{});
    const auto events = h.described();
    // Found and connected after all.
    EXPECT_THAT(events, ::testing::Contains("TrainerStatus(Connecting)"));
    EXPECT_THAT(events, ::testing::Contains("TrainerConnected(LL:01, Late Trainer)"));
}

}  // namespace
}  // namespace pelmora::devices
