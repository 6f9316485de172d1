/*
 * Goes from the setup page into a ride in two ways: the free ride card, which must leave no
 * workout chosen, and a zone tile, which sets the heart rate target.
 */
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;

TEST(RideSetup, FreeRideStartsFromItsCard) {
    UiHarness h;
    h.app->go_to(Page::ride_setup);
    // Chosen first, so that the empty selection below proves that the card dropped it.
    h.app->select_workout(0);
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    EXPECT_EQ(h.app->ui().page, Page::riding);
    EXPECT_TRUE(h.app->session_active());
    EXPECT_FALSE(h.app->ride()->workout());
    EXPECT_FALSE(h.app->ui().selected_workout);
    EXPECT_TRUE(h.drawn("Pause"));
    EXPECT_TRUE(h.drawn("End Ride"));
}

TEST(RideSetup, AZoneTileStartsThatZone) {
    UiHarness h;
    h.app->go_to(Page::ride_setup);
    h.frame();
    ASSERT_TRUE(h.click("Z3"));
    EXPECT_EQ(h.app->ui().page, Page::riding);
    EXPECT_EQ(h.app->ride()->target_hr_zone(), 3);
}

}  // namespace
}  // namespace pelmora::testing
