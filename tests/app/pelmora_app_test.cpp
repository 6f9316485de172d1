#include "support/app_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

TEST(PelmoraApp, AnUpdateCheckIsNotStartedTwice) {
    AppHarness h;
    auto updates = h.take_over_update_results();
    h.app->update_check_in_flight = true;
    h.app->download_note = "Opening download in your browser\u2026";
    h.app->request_update_check();
    EXPECT_TRUE(h.app->download_note);  // ignored while one is in flight
    updates.send(update::UpToDate{});
    h.frame();
    EXPECT_FALSE(h.app->update_check_in_flight);

    h.app->request_update_check();
    EXPECT_TRUE(h.app->update_check_in_flight);
    EXPECT_FALSE(h.app->download_note);
    // The old channel is replaced: a late result from it is not taken.
    updates.send(update::Failed{"late"});
    h.frame();
    EXPECT_NE(h.app->update_status, update::UpdateCheckResult(update::Failed{"late"}));
}

TEST(PelmoraApp, CommandsToAVanishedDeviceManagerAreDropped) {
    AppHarness h;
    { auto gone = std::move(h.commands); }
    h.app->send_cmd(devices::command::SetTargetPower{200});
    h.frame();
    SUCCEED();
}

}  // namespace
}  // namespace pelmora::testing
