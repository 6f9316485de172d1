// The model's own operations: what the pages ask of it, and what it asks of the system.
#include "support/ride_script.hpp"

#include "storage/config.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

TEST(PelmoraApp, ConnectingRemembersTheDeviceBeforeItAnswers) {
    AppHarness h;
    const devices::ScannedDevice trainer{"AA:01", "KICKR 1234", devices::DeviceKind::Trainer};
    const devices::ScannedDevice strap{"BB:02", "HRM-Pro", devices::DeviceKind::HeartRate};
    h.app->connect_as(core::DeviceRole::Trainer, trainer);
    h.app->connect_as(core::DeviceRole::HeartRate, strap);

    const auto commands = h.take_commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0],
              devices::BleCommand(devices::command::Connect{core::DeviceRole::Trainer, "AA:01"}));
    EXPECT_EQ(commands[1],
              devices::BleCommand(devices::command::Connect{core::DeviceRole::HeartRate, "BB:02"}));
    // Saved at once, so the next start tries them again even if this attempt fails.
    const auto stored = storage::AppConfig::load(h.app->config_location());
    EXPECT_EQ(stored.saved_devices[core::DeviceRole::Trainer],
              (core::SavedDevice{"AA:01", "KICKR 1234"}));
    EXPECT_EQ(stored.saved_devices[core::DeviceRole::HeartRate],
              (core::SavedDevice{"BB:02", "HRM-Pro"}));
}

TEST(PelmoraApp, AScanIsNotStartedTwice) {
    AppHarness h;
    h.app->start_scan();
    h.send(devices::event::ScanStarted{});
    h.frame();
    h.app->start_scan();
    EXPECT_EQ(h.take_commands().size(), 1u);
}

TEST(PelmoraApp, SettingsSwitchesAreSavedAtOnce) {
    AppHarness h;
    h.app->set_companion_enabled(false);
    EXPECT_FALSE(storage::AppConfig::load(h.app->config_location()).companion_enabled);
    EXPECT_EQ(h.app->ui().status_message,
              "Companion server disabled \u2014 restart Torvel to apply");
    h.app->set_companion_enabled(true);
    EXPECT_TRUE(storage::AppConfig::load(h.app->config_location()).companion_enabled);

    h.app->set_health_sync_enabled(true);
    EXPECT_TRUE(storage::AppConfig::load(h.app->config_location()).health_sync_enabled);
}

TEST(PelmoraApp, AddingARiderMakesItActiveAndKeepsIt) {
    AppHarness h;
    const auto first = h.app->config().active_profile().id;
    h.app->add_rider();
    EXPECT_EQ(h.app->config().profiles.size(), 2u);
    EXPECT_EQ(h.app->config().active_profile().name, "Rider 2");
    EXPECT_EQ(h.app->ui().status_message, "New rider added");

    h.app->switch_rider(first);
    const auto stored = storage::AppConfig::load(h.app->config_location());
    EXPECT_EQ(stored.profiles.size(), 2u);
    EXPECT_EQ(stored.active_profile().id, first);
}

TEST(PelmoraApp, SystemLookupsAreNotRepeatedEveryFrame) {
    int hint_lookups = 0;
    int health_lookups = 0;
    AppHarness::Options options;
    options.environment = [&](app::AppEnvironment& env) {
        env.connection_hint = [&] {
            return "ws://192.168.1." + std::to_string(++hint_lookups) + ":9377";
        };
        env.health_available = [&] { return ++health_lookups > 0; };
    };
    AppHarness h(options);
    EXPECT_TRUE(h.app->health_available());
    EXPECT_EQ(h.app->companion_connection_hint(), "ws://192.168.1.1:9377");
    // A page drawn at 60 frames a second for almost 5 s asks once.
    for (int i = 0; i < 290; ++i) {
        h.advance(16ms);
        h.frame();
        EXPECT_EQ(h.app->companion_connection_hint(), "ws://192.168.1.1:9377");
        (void)h.app->health_available();
    }
    // The addresses can change (another network): after 5 s the hint is looked up again.
    h.advance(400ms);
    EXPECT_EQ(h.app->companion_connection_hint(), "ws://192.168.1.2:9377");
    EXPECT_EQ(hint_lookups, 2);
    EXPECT_EQ(health_lookups, 1);
}

TEST(PelmoraApp, AnUpdateCheckIsNotStartedTwice) {
    AppHarness h;
    auto updates = h.take_over_update_results();
    ASSERT_TRUE(h.app->updates().check_in_flight());  // the check started with the program
    // Ignored while one is in flight: its result still arrives on the same channel.
    h.app->request_update_check();
    updates.send(update::Available{update::UpdateOffer{"0.2.0", "https://example.invalid/t.dmg",
                                                       std::nullopt, false,
                                                       update::UpdateReason::Optional}});
    h.frame();
    EXPECT_FALSE(h.app->updates().check_in_flight());
    h.app->open_update_download();
    ASSERT_TRUE(h.app->updates().download_note());

    h.app->request_update_check();
    EXPECT_TRUE(h.app->updates().check_in_flight());
    EXPECT_FALSE(h.app->updates().download_note());
    // The old channel is replaced: a late result from it is not taken.
    updates.send(update::Failed{"late"});
    h.frame();
    EXPECT_NE(h.app->updates().status(), update::UpdateCheckResult(update::Failed{"late"}));
}

TEST(PelmoraApp, ARideGoesOnWhenTheDeviceManagerIsGone) {
    // The device thread may end (no adapter, a failed stack): commands to it are dropped,
    // and the rider can still ride, pause and end a ride that is stored.
    AppHarness h;
    { auto gone = std::move(h.commands); }
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 20s);
    h.app->toggle_pause();
    ride_for(h, 5s);
    h.app->toggle_pause();
    ride_for(h, 20s);
    EXPECT_EQ(h.app->ride()->elapsed_secs(), 40u);
    h.app->end_workout_ride();
    EXPECT_EQ(h.app->ui().status_message, "Ride ended");
    ASSERT_EQ(h.app->rides().size(), 1u);
    EXPECT_EQ(h.app->rides()[0].duration_secs, 40u);
}

}  // namespace
}  // namespace pelmora::testing
