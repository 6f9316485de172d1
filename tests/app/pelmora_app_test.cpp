#include "support/ride_script.hpp"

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
    EXPECT_EQ(h.app->elapsed_secs, 40u);
    h.app->end_workout_ride();
    EXPECT_EQ(h.app->status_message, "Ride ended");
    ASSERT_EQ(h.app->rides.size(), 1u);
    EXPECT_EQ(h.app->rides[0].duration_secs, 40u);
}

}  // namespace
}  // namespace pelmora::testing
