/*
 * Checks what the home page shows and offers as the adapter, the trainer and a recovered ride
 * change, and the greeting for a time of day. Events are sent in as the device side would send
 * them, frames are drawn, and labels are then read or clicked. One test stands in for the device
 * manager itself: it keeps the two channel ends the app hands over, then sends events and reads
 * commands through them.
 */
#include "support/ui_harness.hpp"
#include "ui/pages.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;
using namespace devices;

TEST(HomePage, RideButtonOnlyWithTheTrainerConnected) {
    UiHarness h;
    h.send(event::AdapterReady{});
    h.frame();
    h.frame();
    // A ready adapter is not enough: until the trainer is connected, the way to the settings takes
    // the button's place.
    EXPECT_FALSE(h.drawn("Ride"));
    EXPECT_TRUE(h.drawn("Open Settings"));

    h.send(event::RoleStatus{core::DeviceRole::Trainer, ConnectionState::Connected});
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("Open Settings"));
    ASSERT_TRUE(h.click("Ride"));
    EXPECT_EQ(h.app->ui().page, Page::ride_setup);
}

TEST(HomePage, WhatTheStatusBlockShows) {
    UiHarness h;
    h.frame();
    EXPECT_TRUE(h.drawn("Enable Bluetooth in System Settings"));

    h.send(event::AdapterReady{});
    // One role still connecting keeps the waiting line up, although the strap is already
    // connected.
    h.send(event::RoleStatus{core::DeviceRole::Trainer, ConnectionState::Connecting});
    h.send(event::RoleStatus{core::DeviceRole::HeartRate, ConnectionState::Connected});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Connecting to saved devices\u2026"));
    EXPECT_FALSE(h.drawn("Open Settings"));

    // A status message shows only while the trainer is not connected; an error always.
    h.send(event::RoleStatus{core::DeviceRole::Trainer, ConnectionState::Connected});
    h.send(event::Status{"Saved devices connected"});
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("Saved devices connected"));
    h.send(event::Error{"Trainer notification stream failed"});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Trainer notification stream failed"));
}

// Without Bluetooth the rider can switch this run to the simulated devices: a device manager
// on the simulated backend takes over both channels.
TEST(HomePage, WithoutBluetoothTheSimulatedDevicesCanBeTried) {
    std::string backend;
    // Empty until the app calls start_devices, so the check after the click also proves that the
    // call was made.
    std::optional<CommandReceiver> commands;
    std::optional<EventSender> events;
    UiHarness h([&](app::AppEnvironment& env) {
        env.start_devices = [&](CommandReceiver c, EventSender e, std::string_view b) {
            // Copied into a string, because the view need not stay valid after the call. The two
            // channel ends are moved out for the same reason: as parameters they would be gone
            // when the lambda returns.
            backend = b;
            commands = std::move(c);
            events = std::move(e);
            return std::optional<std::string>();
        };
    });
    // Remembered before the switch, so that the reconnect plan checked below has an entry to
    // carry.
    h.app->for_tests().riders.remember(core::DeviceRole::PowerMeter,
                                       core::SavedDevice{"", "Torvel Sim Power"});
    h.frame();
    ASSERT_TRUE(h.click("Try with simulated devices"));
    EXPECT_EQ(backend, "sim");
    ASSERT_TRUE(commands && events);
    // The app waits for this event before it counts Bluetooth as ready. Its first command is then
    // the reconnect plan, and the scan follows.
    events->send(event::AdapterReady{});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.app->devices().bluetooth_ready());
    EXPECT_FALSE(h.drawn("Try with simulated devices"));
    // The saved devices are looked for through the new manager.
    const auto sent = commands->try_recv();
    ASSERT_TRUE(sent);
    const auto* plan = std::get_if<command::ReconnectSaved>(&*sent);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->plan[core::DeviceRole::PowerMeter],
              (core::SavedDevice{"", "Torvel Sim Power"}));
    // The home page gives the paired power meter its slot.
    EXPECT_TRUE(h.drawn("Power Meter"));

    // Trying means riding: the first simulated trainer and strap found connect at once.
    std::vector<BleCommand> rest;
    while (auto c = commands->try_recv()) rest.push_back(std::move(*c));
    EXPECT_EQ(rest, (std::vector<BleCommand>{command::StartScan{}}));
    // The id also serves as the name. The roles are filled in a second step because offered_roles
    // works from the device, whose kind must be set by then.
    const auto found = [&](std::string id, DeviceKind kind) {
        ScannedDevice d{id, id, kind, {}};
        d.roles = offered_roles(d);
        events->send(event::DeviceDiscovered{d});
    };
    // The order matters: the unknown device comes first and must be passed over, and of the two
    // trainers the one found first is taken.
    found("sim-unknown", DeviceKind::Unknown);
    found("sim-trainer", DeviceKind::Trainer);
    found("sim-trainer-2", DeviceKind::Trainer);
    found("sim-hr", DeviceKind::HeartRate);
    h.frame();
    // The loop below appends, so the StartScan already checked would otherwise stand in front of
    // the new commands.
    rest.clear();
    while (auto c = commands->try_recv()) rest.push_back(std::move(*c));
    // Comparing the whole list fixes the order, with the scan stopped before the connects, and
    // shows that nothing is sent for the second trainer.
    EXPECT_EQ(rest, (std::vector<BleCommand>{
                        command::StopScan{},
                        command::Connect{core::DeviceRole::Trainer, "sim-trainer"},
                        command::Connect{core::DeviceRole::HeartRate, "sim-hr"},
                    }));
}

// The devices connecting at start replace the status line, so a recovered ride is named on
// its own line until the rider has looked at the history.
TEST(HomePage, ARecoveredRideStaysNamedUntilTheHistoryIsOpened) {
    UiHarness h;
    // Set directly, so the test needs no unfinished ride on disk.
    h.app->for_tests().ui.recovered_ride_notice =
        "Recovered an unfinished ride from Jun 15, 2026 09:00";
    h.send(event::AdapterReady{});
    h.send(event::RoleStatus{core::DeviceRole::Trainer, ConnectionState::Connecting});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Recovered an unfinished ride from Jun 15, 2026 09:00"));
    h.send(event::RoleStatus{core::DeviceRole::Trainer, ConnectionState::Connected});
    h.send(event::Status{"Trainer connected: Sim"});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Recovered an unfinished ride from Jun 15, 2026 09:00"));

    // Visiting the history page is enough to drop the notice; no ride has to be opened.
    h.app->go_to(Page::history);
    h.frame();
    h.app->go_to(Page::home);
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("Recovered an unfinished ride from Jun 15, 2026 09:00"));
}

TEST(Greeting, ChangesAtItsBoundaries) {
    using namespace std::chrono;
    // Each boundary belongs to the greeting that begins there: 11:59:59 is still morning, 12:00:00
    // already afternoon. The span from 21:00 to 05:00 runs over midnight, so 0 s gets the same
    // text as 04:59:59.
    const struct {
        seconds t;
        const char* text;
    } cases[] = {
        {hours(4) + minutes(59) + seconds(59), "Welcome back"},
        {hours(5), "Good morning"},
        {hours(11) + minutes(59) + seconds(59), "Good morning"},
        {hours(12), "Good afternoon"},
        {hours(17), "Good evening"},
        {hours(20) + minutes(59), "Good evening"},
        {hours(21), "Welcome back"},
        {seconds(0), "Welcome back"},
    };
    // A failure prints the time in seconds, 43200 for noon.
    for (const auto& c : cases) EXPECT_EQ(ui::greeting_for(c.t), c.text) << c.t.count();
}

}  // namespace
}  // namespace pelmora::testing
