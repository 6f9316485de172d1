// "New Workout" on the ride setup page: a workout made of blocks, saved into the settings
// folder's workouts, listed and selected in the picker, and ridden.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include "storage/workout_writer.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;

TEST(WorkoutBuilderPage, MakeSaveAndRideFourByEight) {
    UiHarness h;
    h.app->config.active_profile_mut().ftp = 200;
    h.app->go_to(Page::ride_setup);
    h.frame();
    ASSERT_TRUE(h.click("New Workout"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::workout_builder);
    ASSERT_TRUE(h.app->workout_draft());
    // The usual shape to start from: a warm-up, 4 × (8 min at 105 %, 2 min at 55 %), a
    // cool-down: 10 + 40 + 5 = 55 min. On target at FTP 200 it is worked out below.
    EXPECT_TRUE(h.drawn("New Workout"));
    ASSERT_TRUE(h.click("Steady"));
    h.frame();
    ASSERT_EQ(h.app->workout_draft()->blocks.size(), 4u);
    h.app->remove_block(3);
    h.app->workout_draft()->name = "4x8 at 105";
    h.frame();
    ASSERT_TRUE(h.click("Save"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::ride_setup);
    EXPECT_EQ(h.app->status_message, "Saved 4x8 at 105");
    ASSERT_TRUE(h.app->ui().selected_workout);
    const core::Workout& chosen = h.app->workouts[*h.app->ui().selected_workout].workout;
    EXPECT_EQ(chosen.name, "4x8 at 105");
    EXPECT_EQ(chosen.total_secs, 55u * 60);
    EXPECT_TRUE(std::filesystem::exists(storage::own_workouts_folder(h.app->config_location()) /
                                        "4x8_at_105.zwo"));
    // The first work interval starts after the 10-minute warm-up: 105 % of 200 W is 210 W
    // (targets are cut to whole watts from a 32-bit product, which can land a watt below).
    EXPECT_NEAR(core::target_watts_at(chosen, 600, 200), 210, 1);
    EXPECT_NEAR(core::target_watts_at(chosen, 600 + 480, 200), 110, 1);
    EXPECT_NEAR(core::target_watts_at(chosen, 599, 200), 150, 1);  // the warm-up's top, 75 %
    h.frame();
    ASSERT_TRUE(h.click("Start Workout"));
    ASSERT_TRUE(h.app->ride() && h.app->ride()->workout());
    EXPECT_EQ(h.app->ride()->workout()->name, "4x8 at 105");
}

TEST(WorkoutBuilderPage, CancelLeavesNothing) {
    UiHarness h;
    h.app->open_workout_builder();
    h.frame();
    ASSERT_TRUE(h.click("Cancel"));
    EXPECT_EQ(h.app->ui().page, Page::ride_setup);
    EXPECT_FALSE(h.app->workout_draft());
    EXPECT_FALSE(std::filesystem::exists(storage::own_workouts_folder(h.app->config_location())));
}

}  // namespace
}  // namespace pelmora::testing
