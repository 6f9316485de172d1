// The desktop's pairing question, answered with the mouse on any page, and the paired phones
// in Settings.
#include "support/ui_harness.hpp"
#include "support/ws_client.hpp"

#include "storage/config.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;
using app::Page;

// The test's phone connects from the same machine, so the address in the question is the loopback
// one.
constexpr std::string_view kQuestion = "Allow 127.0.0.1 to see and control rides?";

TEST(PairingPrompt, AskedDuringARideAnsweredOnlyByAClickAndForgottenInSettings) {
    // Pairing is required through the environment hook, so that the phone's connection raises the
    // question.
    UiHarness h([](app::AppEnvironment& env) { env.companion.require_pairing = true; });
    // The port reads 0 until the server listens, so this waits up to 500 × 10 ms = 5 s for it.
    for (int i = 0; i < 500 && h.app->companion_port() == 0; ++i) std::this_thread::sleep_for(10ms);
    h.app->go_to(Page::ride_setup);
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    auto phone = WsClient::connect(h.app->companion_port());
    ASSERT_TRUE(phone);
    // The connection arrives in its own time and the question shows only in a newly drawn frame,
    // hence a frame per round, for at most 3 s.
    for (int i = 0; i < 300 && !h.drawn(kQuestion); ++i) {
        std::this_thread::sleep_for(10ms);
        h.frame();
    }
    ASSERT_TRUE(h.drawn(kQuestion));
    EXPECT_EQ(h.app->ui().page, Page::riding);
    // Space stays the ride's key.
    h.press_key(kKeySpace);
    EXPECT_TRUE(h.app->session_paused());
    EXPECT_TRUE(h.drawn(kQuestion));
    EXPECT_TRUE(h.app->config().companion_paired_addresses.empty());

    ASSERT_TRUE(h.click("Allow"));
    h.frame();
    EXPECT_FALSE(h.drawn(kQuestion));
    // Reads the file again instead of the app's memory, which proves that the answer was saved.
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).companion_paired_addresses,
              std::vector<std::string>{"127.0.0.1"});

    h.app->go_to(Page::settings);
    h.frame();
    // The list of phones lies far down the page, so it is scrolled into view before the click.
    h.scroll_to_end();
    h.frame();
    ASSERT_TRUE(h.drawn("Paired phones"));
    ASSERT_TRUE(h.click("Forget"));
    h.frame();
    EXPECT_FALSE(h.drawn("Forget"));
    EXPECT_TRUE(
        storage::AppConfig::load(h.app->config_location()).companion_paired_addresses.empty());
}

}  // namespace
}  // namespace pelmora::testing
