/*
 * Drives the tab bar, the home page and the settings page through the harness, with device events
 * going in and clicks on drawn texts. A test sends events, draws frames so that the page catches
 * up, clicks, and then checks the app's state, the texts, the commands sent or the config file on
 * disk. Frames matter because clicks and text checks work on what has been drawn. Commands pile up
 * until they are taken, so a test that counts them empties the queue first.
 */
#include "support/ui_harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/pages.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;
using namespace devices;


TEST(Shell, TabsNavigateAndAreGoneWhileRiding) {
    UiHarness h;
    h.frame();
    ASSERT_TRUE(h.click("Settings"));
    EXPECT_EQ(h.app->page, Page::settings);
    ASSERT_TRUE(h.click("History"));
    EXPECT_EQ(h.app->page, Page::history);
    ASSERT_TRUE(h.click("Home"));
    EXPECT_EQ(h.app->page, Page::welcome);

    // The page is set directly, with no ride started, as only the missing tabs matter here.
    h.app->page = Page::riding;
    h.frame();
    EXPECT_TRUE(h.drawn("RIDING"));
    EXPECT_FALSE(h.drawn("Home"));
    EXPECT_FALSE(h.drawn("Settings"));
}

TEST(Shell, FullscreenToggleAsksTheWindowBothWays) {
    UiHarness h;
    h.frame();
    // One button with two captions: the second click finds it only if its text has changed after
    // the first.
    ASSERT_TRUE(h.click("Fullscreen"));
    EXPECT_TRUE(h.app->fullscreen);
    ASSERT_TRUE(h.click("Exit Fullscreen"));
    EXPECT_FALSE(h.app->fullscreen);
    EXPECT_EQ(h.viewport.fullscreen_requests, (std::vector<bool>{true, false}));
}

TEST(HomePage, RideButtonOnlyWithTheTrainerConnected) {
    UiHarness h;
    h.send(event::AdapterReady{});
    h.frame();
    h.frame();
    // The home page also has an "Add Rider" button, so this check relies on drawn() matching a
    // whole text and not a part of one.
    EXPECT_FALSE(h.drawn("Ride"));
    EXPECT_TRUE(h.drawn("Open Settings"));

    h.send(event::TrainerStatus{ConnectionState::Connected});
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("Open Settings"));
    ASSERT_TRUE(h.click("Ride"));
    EXPECT_EQ(h.app->page, Page::ride_setup);
}

TEST(HomePage, WhatTheStatusBlockShows) {
    UiHarness h;
    // No AdapterReady has arrived yet, which is why the page asks for Bluetooth first.
    h.frame();
    EXPECT_TRUE(h.drawn("Enable Bluetooth in System Settings"));

    h.send(event::AdapterReady{});
    // The trainer alone decides this block: the heart rate strap is connected, yet the page still
    // says it is connecting.
    h.send(event::TrainerStatus{ConnectionState::Connecting});
    h.send(event::HeartRateStatus{ConnectionState::Connected});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Connecting to saved devices\u2026"));
    EXPECT_FALSE(h.drawn("Open Settings"));

    // A status message shows only while the trainer is not connected; an error always.
    h.send(event::TrainerStatus{ConnectionState::Connected});
    h.send(event::Status{"Saved devices connected"});
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("Saved devices connected"));
    h.send(event::Error{"Trainer notification stream failed"});
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Trainer notification stream failed"));
}

TEST(HomePage, AddRiderNamesByCountAndActivates) {
    UiHarness h;
    h.frame();
    // The harness starts with one rider, so two clicks make three.
    ASSERT_TRUE(h.click("Add Rider"));  // 2 riders
    ASSERT_TRUE(h.click("Add Rider"));  // 3 riders
    ASSERT_EQ(h.app->config.profiles.size(), 3u);
    h.app->config.profiles[1].name = "Rider 4";  // a rider may already carry the next name
    // The name is the new count, here 4, and is not checked against names in use. Two riders may
    // then share a name, so riders have to be told apart by id.
    ASSERT_TRUE(h.click("Add Rider"));
    ASSERT_EQ(h.app->config.profiles.size(), 4u);
    EXPECT_EQ(h.app->config.profiles.back().name, "Rider 4");
    EXPECT_EQ(h.app->config.active_profile_id, h.app->config.profiles.back().id);
    EXPECT_EQ(h.app->status_message, "New rider added");
}

TEST(HomePage, ClickingARiderSwitchesOnlyToAnotherOne) {
    UiHarness h;
    h.frame();
    // Adding a rider makes the new one active, which leaves the first one as the other rider to
    // click.
    ASSERT_TRUE(h.click("Add Rider"));
    const std::string first = h.app->config.profiles[0].id;
    const std::string second = h.app->config.profiles[1].id;
    EXPECT_EQ(h.app->config.active_profile_id, second);
    ASSERT_TRUE(h.click(h.app->config.profiles[0].name));
    EXPECT_EQ(h.app->config.active_profile_id, first);
    const auto saved = read_file(h.home / "config" / "config.json");
    EXPECT_NE(saved.find(first), std::string::npos);
}

TEST(SettingsPage, ScanButtonSendsOnlyWhenIdle) {
    UiHarness h;
    h.send(event::AdapterReady{});
    h.app->page = Page::settings;
    h.frame();
    h.frame();
    // Takes away whatever start-up and the adapter event sent, so the count of one below belongs
    // to the click.
    h.take_commands();
    ASSERT_TRUE(h.click("Scan for Devices"));
    auto sent = h.take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<command::StartScan>(sent[0]));

    h.send(event::ScanStarted{});
    h.frame();
    EXPECT_TRUE(h.drawn("Scanning\u2026"));
    // The scan button stays clickable during a scan, but a second click must not send another
    // StartScan.
    ASSERT_TRUE(h.click("Scan for Devices"));
    EXPECT_TRUE(h.take_commands().empty());
    ASSERT_TRUE(h.click("Stop"));
    sent = h.take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<command::StopScan>(sent[0]));
}

TEST(SettingsPage, ConnectingAnUnknownDeviceAsHrSavesItFirst) {
    UiHarness h;
    h.send(event::AdapterReady{});
    // A device of unknown kind gets one button per role, because the app cannot tell which role it
    // should fill.
    h.send(event::DeviceDiscovered{{"AA:BB", "Strap X", DeviceKind::Unknown}});
    h.app->page = Page::settings;
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("As Trainer"));
    ASSERT_TRUE(h.click("As HR"));
    EXPECT_EQ(h.app->config.saved_hr, (core::SavedDevice{"AA:BB", "Strap X"}));
    const auto saved = read_file(h.home / "config" / "config.json");
    EXPECT_NE(saved.find("Strap X"), std::string::npos);  // on disk before the command
    auto sent = h.take_commands();
    ASSERT_EQ(sent.size(), 1u);
    // std::get throws if the command is of another type, so this line checks the type as well as
    // the id.
    EXPECT_EQ(std::get<command::ConnectHeartRate>(sent[0]).id, "AA:BB");
    h.frame();
    EXPECT_TRUE(h.drawn("Strap X"));
}

TEST(SettingsPage, ConnectButtonsFollowTheRolesState) {
    UiHarness h;
    h.send(event::AdapterReady{});
    h.send(event::DeviceDiscovered{{"HR1", "Tickr", DeviceKind::HeartRate}});
    h.send(event::DeviceDiscovered{{"U1", "Mystery", DeviceKind::Unknown}});
    h.send(event::HeartRateStatus{ConnectionState::Connected});
    h.app->page = Page::settings;
    h.frame();
    h.frame();
    // Only the known heart rate device could offer a plain "Connect". The unknown one has its two
    // role buttons instead, so the absence of this text is about the taken role.
    EXPECT_FALSE(h.drawn("Connect"));     // the HR role is taken
    EXPECT_TRUE(h.drawn("As HR"));        // unknown devices always offer both
    EXPECT_TRUE(h.drawn("Disconnect HR"));
}

// No AdapterReady is sent, so the app stays without an adapter. The companion switch does not
// depend on Bluetooth and has to remain.
TEST(SettingsPage, BluetoothUnavailableShowsOnlyTheErrorCard) {
    UiHarness h;
    h.app->page = Page::settings;
    h.frame();
    EXPECT_TRUE(h.drawn("Bluetooth adapter not available. Enable Bluetooth in System Settings."));
    EXPECT_FALSE(h.drawn("Scan for Devices"));
    EXPECT_TRUE(h.drawn("Enable companion server"));
}

TEST(SettingsPage, CompanionSwitchSavesAndShowsTheRestartHint) {
    UiHarness h;
    h.app->page = Page::settings;
    h.frame();
    // The switch is on by default; the click below only turns it off if that holds.
    ASSERT_TRUE(h.app->config.companion_enabled);
    ASSERT_TRUE(h.click("Enable companion server"));
    EXPECT_FALSE(h.app->config.companion_enabled);
    EXPECT_EQ(h.app->status_message,
              "Companion server disabled \u2014 restart Pelmora to apply");
    // The search includes the space after the colon, so it also depends on how the JSON is laid
    // out.
    EXPECT_NE(read_file(h.home / "config" / "config.json").find("\"companion_enabled\": false"),
              std::string::npos);
    // The service line stays after switching off, since the change applies only after a restart.
    EXPECT_TRUE(h.drawn("Service: _pelmora._tcp \u00b7 Port 9377"));
}

}  // namespace
}  // namespace pelmora::testing
