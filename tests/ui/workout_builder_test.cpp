// "New Workout" on the ride setup page: a workout made of blocks, saved into the settings
// folder's workouts, listed and selected in the picker, and ridden.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include "storage/workout_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pelmora::testing {
namespace {

using app::Page;

// What the page's fields do: an edit of the draft handed to the model.
void edit_draft(UiHarness& h, const std::function<void(core::WorkoutDraft&)>& change) {
    core::WorkoutDraft draft = *h.app->builder().draft();
    change(draft);
    h.app->edit_workout_draft(std::move(draft));
}

TEST(WorkoutBuilderPage, MakeSaveAndRideFourByEight) {
    UiHarness h;
    h.edit_rider([&](storage::RiderProfile& r) { r.ftp = 200; });
    h.app->go_to(Page::ride_setup);
    h.frame();
    ASSERT_TRUE(h.click("New Workout"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::workout_builder);
    ASSERT_TRUE(h.app->builder().draft());
    // The usual shape to start from: a warm-up, 4 × (8 min at 105 %, 2 min at 55 %), a
    // cool-down: 10 + 40 + 5 = 55 min. On target at FTP 200 it is worked out below.
    EXPECT_TRUE(h.drawn("New Workout"));
    ASSERT_TRUE(h.click("Steady"));
    h.frame();
    ASSERT_EQ(h.app->builder().draft()->blocks.size(), 4u);
    h.app->remove_block(3);
    edit_draft(h, [&](core::WorkoutDraft& d) { d.name = "4x8 at 105"; });
    h.frame();
    ASSERT_TRUE(h.click("Save"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::ride_setup);
    EXPECT_EQ(h.app->ui().status_message, "Saved 4x8 at 105");
    ASSERT_TRUE(h.app->ui().selected_workout);
    const core::Workout& chosen = h.app->workouts()[*h.app->ui().selected_workout].workout;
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
    EXPECT_FALSE(h.app->builder().draft());
    EXPECT_FALSE(std::filesystem::exists(storage::own_workouts_folder(h.app->config_location())));
}

// A shipped workout in the harness's library folder, the rider's own beside it.
void put_workout_file(const std::filesystem::path& folder, const std::string& file,
                      const std::string& name) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file) << "<workout_file><name>" << name
                                 << "</name><workout><SteadyState Duration=\"600\" "
                                    "Power=\"0.8\"/></workout></workout_file>";
}

std::optional<std::size_t> library_index(const UiHarness& h, const std::string& name) {
    for (std::size_t i = 0; i < h.app->workouts().size(); ++i) {
        if (h.app->workouts()[i].workout.name == name) return i;
    }
    return std::nullopt;
}

TEST(WorkoutBuilderPage, OwnWorkoutsAreEditedRenamedAndDeletedShippedOnesCopied) {
    UiHarness h;
    const auto own = storage::own_workouts_folder(h.app->config_location());
    put_workout_file(h.home / "workouts", "tempo.zwo", "Shipped Tempo");
    put_workout_file(own, "mine.zwo", "Mine");
    h.app->reload_workouts();
    h.app->go_to(Page::ride_setup);

    // A shipped workout opens as a copy; the shipped file stays as it was.
    h.app->select_workout(library_index(h, "Shipped Tempo"));
    h.frame();
    ASSERT_TRUE(h.click("Edit Workout"));
    h.frame();
    ASSERT_TRUE(h.app->builder().draft());
    EXPECT_TRUE(h.app->builder().is_copy());
    EXPECT_EQ(h.app->builder().draft()->name, "Shipped Tempo copy");
    EXPECT_FALSE(h.drawn("Delete"));
    EXPECT_TRUE(h.drawn("Edit a Copy"));  // titled as what it is, not as a new workout
    EXPECT_FALSE(h.drawn("New Workout"));
    edit_draft(h, [&](core::WorkoutDraft& d) { d.blocks[0].power_pct = 90; });
    ASSERT_TRUE(h.click("Save as copy"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::ride_setup);
    EXPECT_TRUE(std::filesystem::exists(own / "Shipped_Tempo_copy.zwo"));
    const auto copy = library_index(h, "Shipped Tempo copy");
    ASSERT_TRUE(copy);
    EXPECT_EQ(h.app->ui().selected_workout, copy);
    EXPECT_NEAR(h.app->workouts()[*copy].workout.segments[0].power_start, 0.9f, 1e-4);
    const auto shipped = library_index(h, "Shipped Tempo");
    ASSERT_TRUE(shipped);
    EXPECT_NEAR(h.app->workouts()[*shipped].workout.segments[0].power_start, 0.8f, 1e-4);

    // The rider's own workout is edited in place; a name the library already lists is refused
    // with the reason on the page; a new name replaces the old file.
    h.app->select_workout(library_index(h, "Mine"));
    h.frame();
    ASSERT_TRUE(h.click("Edit Workout"));
    h.frame();
    EXPECT_TRUE(h.drawn("Edit Workout"));
    EXPECT_FALSE(h.app->builder().is_copy());
    edit_draft(h, [&](core::WorkoutDraft& d) { d.name = "Shipped Tempo"; });
    h.frame();
    ASSERT_TRUE(h.click("Save"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::workout_builder);
    EXPECT_EQ(h.app->ui().status_message,
              "A workout named Shipped Tempo is already in the library");
    EXPECT_TRUE(h.drawn("A workout named Shipped Tempo is already in the library"));
    edit_draft(h, [&](core::WorkoutDraft& d) { d.name = "Mine Longer"; });
    edit_draft(h, [&](core::WorkoutDraft& d) { d.blocks[0].duration_secs = 900; });
    h.frame();
    ASSERT_TRUE(h.click("Save"));
    h.frame();
    EXPECT_FALSE(std::filesystem::exists(own / "mine.zwo"));
    EXPECT_TRUE(std::filesystem::exists(own / "Mine_Longer.zwo"));
    EXPECT_FALSE(library_index(h, "Mine"));
    const auto longer = library_index(h, "Mine Longer");
    ASSERT_TRUE(longer);
    EXPECT_EQ(h.app->workouts()[*longer].workout.total_secs, 900u);

    // Deleting asks first; Cancel keeps the file.
    h.frame();
    ASSERT_TRUE(h.click("Edit Workout"));
    h.frame();
    ASSERT_TRUE(h.click("Delete"));
    h.frame();
    h.frame();
    ASSERT_TRUE(h.click("Cancel"));
    h.frame();
    EXPECT_TRUE(std::filesystem::exists(own / "Mine_Longer.zwo"));
    ASSERT_TRUE(h.click("Delete"));
    h.frame();
    h.frame();
    ASSERT_TRUE(h.click("Confirm delete"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::ride_setup);
    EXPECT_FALSE(std::filesystem::exists(own / "Mine_Longer.zwo"));
    EXPECT_FALSE(library_index(h, "Mine Longer"));
    EXPECT_FALSE(h.app->ui().selected_workout);
    EXPECT_TRUE(std::filesystem::exists(h.home / "workouts" / "tempo.zwo"));
}

}  // namespace
}  // namespace pelmora::testing
