/*
 * Drives the settings page through a headless app. Device events go in through the harness, frames
 * are drawn, controls are clicked by label, and the outcome is read from the texts drawn, the
 * commands queued for the device side and config.json on disk. The tests play the device side
 * themselves, so a scan or a connection exists for the app only once the matching event has been
 * sent and a frame drawn.
 */
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;
using namespace devices;

TEST(SettingsPage, ScanButtonSendsOnlyWhenIdle) {
    UiHarness h;
    h.send(event::AdapterReady{});
    h.app->go_to(Page::settings);
    h.frame();
    h.frame();
    // Empties the queue of whatever the start has put there, so that the next take holds only what
    // the click sent.
    h.take_commands();
    ASSERT_TRUE(h.click("Scan for Devices"));
    auto sent = h.take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<command::StartScan>(sent[0]));

    // The test answers as the device side would. From here the scan button can still be clicked
    // but sends nothing, and Stop is what ends the scan.
    h.send(event::ScanStarted{});
    h.frame();
    EXPECT_TRUE(h.drawn("Scanning\u2026"));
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
    h.send(event::DeviceDiscovered{{"AA:BB", "Strap X", DeviceKind::Unknown}});
    h.app->go_to(Page::settings);
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("As Trainer"));
    ASSERT_TRUE(h.click("As HR"));
    // The role comes from the button, since the device itself is of unknown kind.
    EXPECT_EQ(h.app->config().saved_devices[core::DeviceRole::HeartRate],
              (core::SavedDevice{"AA:BB", "Strap X"}));
    const auto saved = read_file(h.home / "config" / "config.json");
    EXPECT_NE(saved.find("Strap X"), std::string::npos);  // on disk before the command
    auto sent = h.take_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (BleCommand{command::Connect{core::DeviceRole::HeartRate, "AA:BB"}}));
    h.frame();
    EXPECT_TRUE(h.drawn("Strap X"));
}

TEST(SettingsPage, ConnectButtonsFollowTheRolesState) {
    UiHarness h;
    h.send(event::AdapterReady{});
    h.send(event::DeviceDiscovered{{"HR1", "Tickr", DeviceKind::HeartRate}});
    h.send(event::DeviceDiscovered{{"U1", "Mystery", DeviceKind::Unknown}});
    // Only the heart rate role is reported as connected. Tickr, which fits no other role, loses
    // its Connect button, while the unknown device keeps its choice.
    h.send(event::RoleStatus{core::DeviceRole::HeartRate, ConnectionState::Connected});
    h.app->go_to(Page::settings);
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("Connect"));  // the HR role is taken
    EXPECT_TRUE(h.drawn("As HR"));     // unknown devices always offer both
    EXPECT_TRUE(h.drawn("Disconnect HR"));
}

TEST(SettingsPage, EachDeviceOffersTheRolesItsServicesAllow) {
    UiHarness h;
    h.send(event::AdapterReady{});
    // A device that allows several roles gets one button for each, named after the role. The crank
    // sensor further down allows a single role and gets a plain Connect.
    devices::RoleSet trainer_and_meter;
    trainer_and_meter.add(devices::DeviceRole::Trainer);
    trainer_and_meter.add(devices::DeviceRole::PowerMeter);
    h.send(
        event::DeviceDiscovered{{"T1", "Smart Trainer", DeviceKind::Trainer, trainer_and_meter}});
    h.app->go_to(Page::settings);
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("As Trainer"));
    EXPECT_TRUE(h.drawn("As Power Meter"));
    EXPECT_TRUE(h.drawn("Power Meter"));  // the four roles' rows
    EXPECT_TRUE(h.drawn("Cadence Sensor"));
    ASSERT_TRUE(h.click("As Power Meter"));
    // Saved under the role that was clicked, although the device's kind is Trainer.
    EXPECT_EQ(h.app->config().saved_devices[core::DeviceRole::PowerMeter],
              (core::SavedDevice{"T1", "Smart Trainer"}));

    devices::RoleSet cadence;
    cadence.add(devices::DeviceRole::CadenceSensor);
    // A new scan drops the devices found before, so T1 and its two buttons are gone and Connect
    // can only belong to the crank sensor.
    h.send(event::ScanStarted{});
    h.send(event::DeviceDiscovered{{"C1", "Crank", DeviceKind::CadenceSensor, cadence}});
    h.frame();
    h.frame();
    EXPECT_FALSE(h.drawn("As Trainer"));
    ASSERT_TRUE(h.click("Connect"));
    EXPECT_EQ(h.app->config().saved_devices[core::DeviceRole::CadenceSensor],
              (core::SavedDevice{"C1", "Crank"}));
}

TEST(SettingsPage, BluetoothUnavailableShowsOnlyTheErrorCard) {
    UiHarness h;
    // No AdapterReady is sent in this test, so the app takes Bluetooth as unavailable. The error
    // replaces the scan controls, but settings that need no adapter stay on the page.
    h.app->go_to(Page::settings);
    h.frame();
    EXPECT_TRUE(h.drawn("Bluetooth adapter not available. Enable Bluetooth in System Settings."));
    EXPECT_FALSE(h.drawn("Scan for Devices"));
    EXPECT_TRUE(h.drawn("Enable companion server"));
}

TEST(SettingsPage, CompanionSwitchSavesAndShowsTheRestartHint) {
    UiHarness h;
    h.app->go_to(Page::settings);
    h.frame();
    // A fresh configuration has the server on, so the one click below must turn it off.
    ASSERT_TRUE(h.app->config().companion_enabled);
    // The companion card is reached by scrolling; the frame after it draws the card at its new
    // place before the click looks for the switch.
    h.scroll_to_end();
    h.frame();
    ASSERT_TRUE(h.click("Enable companion server"));
    EXPECT_FALSE(h.app->config().companion_enabled);
    EXPECT_EQ(h.app->ui().status_message,
              "Companion server disabled \u2014 restart Torvel to apply");
    // The click alone writes the file; there is no separate save step.
    EXPECT_NE(read_file(h.home / "config" / "config.json").find("\"companion_enabled\": false"),
              std::string::npos);
    EXPECT_TRUE(h.drawn("Service: _pelmora._tcp \u00b7 Port 9377"));
}

TEST(SettingsPage, CoachSoundSwitchIsSaved) {
    UiHarness h;
    h.app->go_to(Page::settings);
    h.frame();
    ASSERT_TRUE(h.app->config().coach_sound);
    EXPECT_TRUE(h.drawn("COACH SOUND"));
    ASSERT_TRUE(h.click("Coach sound"));
    EXPECT_FALSE(h.app->config().coach_sound);
    EXPECT_NE(read_file(h.home / "config" / "config.json").find("\"coach_sound\": false"),
              std::string::npos);
    // A second click must bring the sound back, which shows that the switch toggles and does not
    // merely clear the setting.
    ASSERT_TRUE(h.click("Coach sound"));
    EXPECT_TRUE(h.app->config().coach_sound);
}

TEST(SettingsPage, TheCompanionCardShowsThePageLinkAndMakesANewOne) {
    UiHarness h;
    h.app->go_to(Page::settings);
    h.frame();
    h.scroll_to_end();
    h.frame();
    const auto link = h.app->companion_page_link();
    ASSERT_TRUE(link);
    // A copy, because New Link replaces the string in the configuration and a reference would then
    // compare the new token with itself.
    const std::string token = h.app->config().companion_link_token;
    EXPECT_TRUE(h.drawn(link->address));
    EXPECT_FALSE(h.drawn(token)) << "the token is spelled out";
    ASSERT_TRUE(h.click("New Link"));
    EXPECT_NE(h.app->config().companion_link_token, token);
    // The new token has to reach the disk as well, or the next start would read the old one back.
    EXPECT_NE(read_file(h.home / "config" / "config.json")
                  .find("\"companion_link_token\": \"" + h.app->config().companion_link_token),
              std::string::npos);

    // Switched off, the card offers no link even before the restart that stops the server.
    ASSERT_TRUE(h.click("Enable companion server"));
    h.frame();
    EXPECT_FALSE(h.drawn("New Link"));
    EXPECT_FALSE(h.drawn(link->address));
}

TEST(SettingsPage, RideFilesCardOpensTheFolder) {
    std::vector<std::filesystem::path> opened;
    // Empty means that the folder opened; a text is the reason it did not. The opener below
    // captures this by reference, so setting it later makes the same opener fail.
    std::optional<std::string> failure;
    UiHarness h([&](app::AppEnvironment& env) {
        // Takes the place of the system's opener, so the test records the folder and starts no
        // file manager.
        env.open_folder = [&](const std::filesystem::path& dir) {
            opened.push_back(dir);
            return failure;
        };
    });
    h.app->go_to(Page::settings);
    h.frame();
    h.frame();
    const auto folder = h.home / "config" / "rides";
    EXPECT_TRUE(h.drawn("RIDE FILES"));
    EXPECT_TRUE(
        h.drawn("Each ride is also saved as a FIT file for Strava, Garmin Connect, "
                "intervals.icu and TrainingPeaks."));
    EXPECT_TRUE(h.drawn(folder.string()));
    ASSERT_TRUE(h.scroll_into_view("Open Folder"));
    ASSERT_TRUE(h.click("Open Folder"));
    ASSERT_EQ(opened, std::vector<std::filesystem::path>{folder});
    EXPECT_TRUE(std::filesystem::is_directory(folder));  // made for a rider without rides yet
    EXPECT_FALSE(h.app->ui().status_message);

    // From now on the opener reports this error. The page puts it in parentheses into the status
    // message, which the successful click had left unset.
    failure = "xdg-open was not found";
    ASSERT_TRUE(h.click("Open Folder"));
    EXPECT_EQ(h.app->ui().status_message,
              std::optional<std::string>("Could not open folder (xdg-open was not found)"));
}

}  // namespace
}  // namespace pelmora::testing
