/*
 * Pins down what a single frame does and in which order: update results before device events, then
 * the ride's time, the repaint timer and the saving of the config. Update results are sent through
 * a channel the test takes over from the harness, so their arrival is under its control. Saves are
 * measured as differences from a count taken beforehand.
 */
#include "support/ride_script.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using namespace std::chrono_literals;

// The flag and the reason are set together so that they never contradict each other.
update::UpdateOffer offer(bool required) {
    return {"0.2.0", "https://example.invalid/torvel.dmg", std::nullopt, required,
            required ? update::UpdateReason::MarkedRequired : update::UpdateReason::Optional};
}

// The device was sent before the frame ran, yet the list stays empty, because a blocking update
// ends the frame early.
TEST(Frame, RequiredUpdateStopsTheFrameBeforeDeviceEvents) {
    AppHarness h;
    auto updates = h.take_over_update_results();
    updates.send(update::Required{offer(true)});
    h.send(devices::event::DeviceDiscovered{{"A", "Kickr", devices::DeviceKind::Trainer}});
    h.frame();
    EXPECT_TRUE(h.app->updates().blocking());
    EXPECT_FALSE(h.app->updates().check_in_flight());
    EXPECT_TRUE(h.app->devices().scanned().empty());  // still waiting in the channel
}

// Both results are taken in the same frame, in order, so the failure replaces the offer and
// nothing of it remains.
TEST(Frame, TwoUpdateResultsInOneFrameLeaveTheSecond) {
    AppHarness h;
    auto updates = h.take_over_update_results();
    updates.send(update::Available{offer(false)});
    updates.send(update::Failed{"Update server returned HTTP 500"});
    h.frame();
    EXPECT_EQ(h.app->updates().status(),
              update::UpdateCheckResult(update::Failed{"Update server returned HTTP 500"}));
    EXPECT_FALSE(h.app->updates().offer());
    EXPECT_FALSE(h.app->updates().blocking());
}

// A dismissal outlives a repeated optional offer but not a required one.
TEST(Frame, ARequiredOfferClearsAnEarlierDismissal) {
    AppHarness h;
    auto updates = h.take_over_update_results();
    updates.send(update::Available{offer(false)});
    h.frame();
    EXPECT_EQ(h.app->updates().offer(), offer(false));
    h.app->dismiss_update();

    updates.send(update::Available{offer(false)});
    h.frame();
    EXPECT_TRUE(h.app->ui().update_dismissed);  // an optional offer does not bring it back

    updates.send(update::Required{offer(true)});
    h.frame();
    EXPECT_FALSE(h.app->ui().update_dismissed);
    EXPECT_TRUE(h.app->updates().blocking());
}

TEST(Frame, AnIdleSpellBeforeARideIsNotTakenForRidingTime) {
    // Frames run without a ride too, so the first ride frame counts only the time since the
    // frame before it.
    AppHarness h;
    connect_devices(h);
    h.frame();
    // Taken for riding time, this hour would give 200 W × 3600.25 s = 720 050 J instead of 50 J.
    h.advance(1h);
    h.frame();
    h.app->start_free_ride();
    h.send(devices::event::TrainerData{200.0f, 90.0f, 36.0f, 0.0f});
    h.advance(250ms);
    h.frame();
    EXPECT_DOUBLE_EQ(h.app->ride()->stats().energy_j, 50.0);  // 200 W for a quarter second
    EXPECT_NEAR(h.app->ride()->distance_m(), 2.5f, 1e-4f);    // 10 m/s for a quarter second
}

// Without a ride no timed repaint is asked for; with one, a frame asks exactly once.
TEST(Frame, AnActiveRideAsksForARepaintAfterAQuarterSecond) {
    AppHarness h;
    h.frame();
    EXPECT_TRUE(h.viewport.repaint_after.empty());
    h.app->start_free_ride();
    h.frame();
    ASSERT_EQ(h.viewport.repaint_after.size(), 1u);
    EXPECT_EQ(h.viewport.repaint_after[0], 250ms);
}

TEST(Frame, LeavingTheProfilePageSavesOnce) {
    AppHarness h;
    h.frame();
    h.app->go_to(app::Page::profile);
    h.frame();
    // Counted after a frame on the profile page, so any save on the way in is left out.
    const auto saves = h.app->config_saves();
    h.frame();
    h.frame();
    EXPECT_EQ(h.app->config_saves(), saves);  // staying saves nothing

    h.app->go_to(app::Page::history);
    h.frame();
    EXPECT_EQ(h.app->config_saves(), saves + 1);
    h.frame();
    EXPECT_EQ(h.app->config_saves(), saves + 1);
    EXPECT_EQ(h.app->ui().previous_page, app::Page::history);
}

TEST(Frame, CloseRequestAndExitSave) {
    AppHarness h;
    h.frame();
    const auto saves = h.app->config_saves();
    // The close request is seen by the next frame, which saves; on_exit then saves once more by
    // itself.
    h.viewport.close_next_frame = true;
    h.frame();
    EXPECT_EQ(h.app->config_saves(), saves + 1);
    h.app->on_exit();
    EXPECT_EQ(h.app->config_saves(), saves + 2);
}

}  // namespace
}  // namespace pelmora::testing
