/*
 * Feeds device events into the app and checks what they leave behind: the scan list, the live
 * readings, the status and error lines, the reconnect notices and the repaint requests. Each test
 * builds its own harness, queues events with send and then runs frame, and only after that frame
 * are the effects looked at. Several events queued before one frame are applied in the order sent,
 * which some tests rely on. Readings depend on two things besides their value: the state last
 * reported for their role, and the time passed since they came.
 */
#include "support/app_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

using namespace devices;
using namespace devices::event;

// The id decides which list entry a discovery belongs to; the name and kind may change between two
// discoveries of one id.
ScannedDevice device(std::string id, std::string name, DeviceKind kind) {
    return {std::move(id), std::move(name), kind};
}

// A, B and A again in one frame give two entries, with A still first. Adding the second A at the
// end, or moving it there, would shift entries under whoever goes by position.
TEST(DeviceEvents, DiscoveryKeepsOneEntryPerIdReplacedInPlace) {
    AppHarness h;
    h.send(DeviceDiscovered{device("A", "Kickr", DeviceKind::Trainer)});
    h.send(DeviceDiscovered{device("B", "Strap", DeviceKind::HeartRate)});
    // The new values replace the old ones whole: even a known kind gives way to Unknown.
    h.send(DeviceDiscovered{device("A", "Kickr Core", DeviceKind::Unknown)});
    h.frame();
    ASSERT_EQ(h.app->devices().scanned().size(), 2u);
    EXPECT_EQ(h.app->devices().scanned()[0], device("A", "Kickr Core", DeviceKind::Unknown));
    EXPECT_EQ(h.app->devices().scanned()[1].id, "B");
    // A later discovery of either lands on its own entry.
    h.send(DeviceDiscovered{device("B", "Strap 2", DeviceKind::HeartRate)});
    h.frame();
    ASSERT_EQ(h.app->devices().scanned().size(), 2u);
    EXPECT_EQ(h.app->devices().scanned()[1].name, "Strap 2");
}

// A new scan forgets what the last one found, so B, found afterwards, stands alone at index 0.
TEST(DeviceEvents, ScanStartedEmptiesTheListAndTheIdMap) {
    AppHarness h;
    h.send(DeviceDiscovered{device("A", "Kickr", DeviceKind::Trainer)});
    h.frame();
    h.send(ScanStarted{});
    h.frame();
    EXPECT_TRUE(h.app->devices().scanning());
    EXPECT_TRUE(h.app->devices().scanned().empty());
    h.send(DeviceDiscovered{device("B", "Strap", DeviceKind::HeartRate)});
    // Stopping ends only the scanning flag; the device found before it stays in the list.
    h.send(ScanStopped{});
    h.frame();
    EXPECT_FALSE(h.app->devices().scanning());
    ASSERT_EQ(h.app->devices().scanned().size(), 1u);
    EXPECT_EQ(h.app->devices().scanned()[0].id, "B");
}

TEST(DeviceEvents, ReadingsCountWhileTheirDeviceIsConnectedAndFresh) {
    AppHarness h;
    // In order: power in watts, cadence, speed in km/h and the trainer's own running distance.
    h.send(TrainerData{200, 90, 32.5f, 1500});
    h.send(HeartRateReading{140});
    h.frame();
    // Not reported connected (a late notification of a device being dropped): no readings.
    EXPECT_EQ(h.app->sensors().power_w, 0);
    EXPECT_EQ(h.app->sensors().heart_rate_bpm, 0);
    EXPECT_FALSE(h.app->sensors().trainer_live());

    h.send(RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.send(RoleStatus{core::DeviceRole::HeartRate, devices::ConnectionState::Connected});
    // Every value differs from the ones sent before the roles were connected, so a match below
    // shows that the new readings count and not the earlier ones let through late.
    h.send(TrainerData{210, 91, 33.0f, 0});
    h.send(HeartRateReading{142});
    h.frame();
    EXPECT_EQ(h.app->sensors().power_w, 210);
    EXPECT_EQ(h.app->sensors().cadence_rpm, 91);
    EXPECT_EQ(h.app->sensors().speed_kmh, 33.0f);
    EXPECT_EQ(h.app->sensors().heart_rate_bpm, 142);
    EXPECT_FALSE(h.app->ride());  // no ride: the trainer's total is nobody's distance
    EXPECT_TRUE(h.app->sensors().trainer_live());
    EXPECT_TRUE(h.app->sensors().hr_live());

    // Three seconds without a notification still count; a moment later they do not.
    h.advance(3000ms);
    h.frame();
    EXPECT_EQ(h.app->sensors().power_w, 210);
    // Now 3010 ms have passed since the readings. Both roles are still reported as connected, so
    // it is age alone that turns the values to zero.
    h.advance(10ms);
    h.frame();
    EXPECT_EQ(h.app->sensors().power_w, 0);
    EXPECT_EQ(h.app->sensors().cadence_rpm, 0);
    EXPECT_EQ(h.app->sensors().speed_kmh, 0);
    EXPECT_EQ(h.app->sensors().heart_rate_bpm, 0);
}

// Connecting counts as not connected, though the state itself is still reported as it is. Both
// roles take the same state in each case, so the two sets of accessors are held to one rule.
TEST(DeviceEvents, RoleIsConnectedOnlyInConnectedState) {
    struct Case {
        ConnectionState state;
        bool connected;
    };
    for (const Case& c :
         {Case{ConnectionState::Connecting, false}, Case{ConnectionState::Connected, true},
          Case{ConnectionState::Disconnected, false}}) {
        // A fresh harness for each case keeps the state of the case before from deciding this one.
        AppHarness h;
        h.send(RoleStatus{core::DeviceRole::Trainer, c.state});
        h.send(RoleStatus{core::DeviceRole::HeartRate, c.state});
        h.frame();
        EXPECT_EQ(h.app->sensors().trainer_state(), c.state);
        EXPECT_EQ(h.app->sensors().hr_state(), c.state);
        EXPECT_EQ(h.app->sensors().trainer_connected(), c.connected) << to_string(c.state);
        EXPECT_EQ(h.app->sensors().hr_connected(), c.connected) << to_string(c.state);
    }
}

// Error and ReconnectStarted arrive in the same frame: the second sets the status line and leaves
// the error standing beside it. Only the later Status, which brings a message of its own, takes
// the error away.
TEST(DeviceEvents, StatusClearsTheErrorButReconnectStartedDoesNot) {
    AppHarness h;
    h.send(Error{"Connection failed"});
    h.send(ReconnectStarted{});
    h.frame();
    EXPECT_EQ(h.app->devices().error(), "Connection failed");
    EXPECT_EQ(h.app->ui().status_message, "Reconnecting to saved devices\u2026");

    h.send(Status{"Saved devices connected"});
    h.frame();
    EXPECT_EQ(h.app->ui().status_message, "Saved devices connected");
    EXPECT_FALSE(h.app->devices().error());
}

TEST(DeviceEvents, AdapterAvailabilityAndHeartRate) {
    AppHarness h;
    h.send(AdapterReady{});
    h.send(RoleStatus{core::DeviceRole::HeartRate, devices::ConnectionState::Connected});
    // Sent after the connected status but handled in the same frame, and it counts: a reading
    // needs no extra frame after its role connects.
    h.send(HeartRateReading{142});
    h.frame();
    EXPECT_TRUE(h.app->devices().bluetooth_ready());
    EXPECT_EQ(h.app->sensors().heart_rate_bpm, 142);

    // The reason given becomes the device error, and the ready flag set earlier is taken back.
    h.send(AdapterUnavailable{"No Bluetooth adapter found"});
    h.frame();
    EXPECT_FALSE(h.app->devices().bluetooth_ready());
    EXPECT_EQ(h.app->devices().error(), "No Bluetooth adapter found");
}

TEST(DeviceEvents, ConnectedDevicesShowAConfirmationAndClearTheError) {
    AppHarness h;
    h.send(Error{"Device 1 not found \u2014 try scanning again"});
    h.send(RoleConnected{core::DeviceRole::Trainer, "T1", "Kickr"});
    h.frame();
    EXPECT_EQ(h.app->ui().status_message, "Trainer connected: Kickr");
    EXPECT_FALSE(h.app->devices().error());

    // The first connection has cleared the error, so a new one is needed for the heart rate half
    // to prove anything.
    h.send(Error{"boom"});
    h.send(RoleConnected{core::DeviceRole::HeartRate, "H1", "Tickr"});
    h.frame();
    EXPECT_EQ(h.app->ui().status_message, "Heart rate connected: Tickr");
    EXPECT_FALSE(h.app->devices().error());
}

// No role is reported connected here, so a reading asks for its repaint even while its value would
// not be shown.
TEST(DeviceEvents, LiveReadingsAndDiscoveriesAskForARepaint) {
    struct Case {
        BleEvent event;
        int repaints;
    };
    const Case cases[] = {
        {TrainerData{100, 80, 25, 10}, 1},
        {HeartRateReading{120}, 1},
        {DeviceDiscovered{device("A", "Kickr", DeviceKind::Trainer)}, 1},
        {Status{"hello"}, 0},
        {ScanStarted{}, 0},
    };
    for (const Case& c : cases) {
        AppHarness h;
        // This frame comes first so that whatever the app requests at its start is not counted as
        // the event's doing; only the difference from `before` is compared.
        h.frame();
        const int before = h.viewport.repaint_requests;
        h.send(c.event);
        h.frame();
        EXPECT_EQ(h.viewport.repaint_requests - before, c.repaints) << c.event.index();
    }
}

// Only Connecting gives a line; a role that is simply Disconnected gives none. With both on their
// way back the trainer's line comes first, and the whole list is compared, so the order is part of
// the rule.
TEST(DeviceEvents, ARoleOnItsWayBackShowsAReconnectLine) {
    using devices::ConnectionState;
    struct Case {
        ConnectionState trainer;
        ConnectionState hr;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {ConnectionState::Connected, ConnectionState::Connected, {}},
        {ConnectionState::Disconnected, ConnectionState::Disconnected, {}},
        {ConnectionState::Connecting, ConnectionState::Connected, {"Reconnecting trainer\u2026"}},
        {ConnectionState::Disconnected,
         ConnectionState::Connecting,
         {"Reconnecting heart rate\u2026"}},
        {ConnectionState::Connecting,
         ConnectionState::Connecting,
         {"Reconnecting trainer\u2026", "Reconnecting heart rate\u2026"}},
    };
    for (const auto& c : cases) {
        AppHarness h;
        h.send(RoleStatus{core::DeviceRole::Trainer, c.trainer});
        h.send(RoleStatus{core::DeviceRole::HeartRate, c.hr});
        h.frame();
        EXPECT_EQ(h.app->reconnect_notices(), c.lines);
    }
}

}  // namespace
}  // namespace pelmora::testing
