#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;

TEST(RideSetup, FreeRideStartsFromItsCard) {
    UiHarness h;
    h.app->page = Page::ride_setup;
    h.app->selected_workout = 0;
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    EXPECT_EQ(h.app->page, Page::riding);
    EXPECT_TRUE(h.app->session_active);
    EXPECT_FALSE(h.app->workout_ride);
    EXPECT_FALSE(h.app->selected_workout);
    EXPECT_TRUE(h.drawn("Pause"));
    EXPECT_TRUE(h.drawn("End Ride"));
}

TEST(RideSetup, AZoneTileStartsThatZone) {
    UiHarness h;
    h.app->page = Page::ride_setup;
    h.frame();
    ASSERT_TRUE(h.click("Z3"));
    EXPECT_EQ(h.app->page, Page::riding);
    EXPECT_EQ(h.app->target_hr_zone, 3);
}

}  // namespace
}  // namespace pelmora::testing
