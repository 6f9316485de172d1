// The ramp test's result window, and the result kept with the ride.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include "core/ramp_test.hpp"
#include "ui/pages.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;

TEST(RampResultWindow, AResultFarBelowTheFtpSaysSoAndOffersKeepingItFirst) {
    UiHarness h;
    set_up_rider(h, 274, {core::ramp_test_workout()});
    connect_devices(h);
    h.frame();
    h.app->select_workout(0);
    h.app->start_workout_ride();
    // The rider stops after the warm-up and a minute of steps, never above 170 W: the best
    // minute is 170 W, its FTP 0.75 × 170 = 127.5, so 128 W, far below 274 W.
    ride_for(h, 6min + 5s, 250ms, {ev::TrainerData{170.0f, 90.0f, 30.0f, 0.0f}, 130});
    h.app->end_workout_ride();
    h.frame();
    h.frame();  // a window that sizes itself to its contents shows from its second frame
    ASSERT_TRUE(h.app->ramp_result());
    EXPECT_TRUE(h.drawn("Much lower than your FTP of 274 W"));
    const auto keep = h.ui.probe().find("Keep 274 W");
    const auto save = h.ui.probe().find("Save FTP");
    ASSERT_TRUE(keep && save);
    EXPECT_LT(keep->min.x, save->min.x);  // keeping comes first
    ASSERT_TRUE(h.click("Keep 274 W"));
    EXPECT_EQ(h.app->config().active_profile().ftp, 274);

    // The ride's page shows what the test gave.
    ASSERT_EQ(h.app->rides().size(), 1u);
    h.app->open_ride(h.app->rides()[0].id);
    h.frame();
    ASSERT_TRUE(h.app->ride_detail() && h.app->ride_detail()->ramp_test);
    EXPECT_EQ(h.app->ride_detail()->ramp_test->ftp, 128);
    EXPECT_TRUE(h.drawn(ui::ramp_result_text(170.0f, 128)));
}

TEST(RampResultWindow, AnOrdinaryResultOffersSavingFirst) {
    UiHarness h;
    set_up_rider(h, 130, {core::ramp_test_workout()});
    connect_devices(h);
    h.frame();
    h.app->select_workout(0);
    h.app->start_workout_ride();
    ride_for(h, 6min + 5s, 250ms, {ev::TrainerData{170.0f, 90.0f, 30.0f, 0.0f}, 130});
    h.app->end_workout_ride();
    h.frame();
    h.frame();  // a window that sizes itself to its contents shows from its second frame
    ASSERT_TRUE(h.app->ramp_result());
    EXPECT_FALSE(h.drawn("Much lower than your FTP of 130 W"));
    const auto keep = h.ui.probe().find("Keep 130 W");
    const auto save = h.ui.probe().find("Save FTP");
    ASSERT_TRUE(keep && save);
    EXPECT_LT(save->min.x, keep->min.x);
    ASSERT_TRUE(h.click("Save FTP"));
    EXPECT_EQ(h.app->config().active_profile().ftp, 128);
}

}  // namespace
}  // namespace pelmora::testing
