#include "ui/workouts.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

namespace pelmora::testing {
namespace {

using app::Page;

constexpr const char* kWorkout = R"(<workout_file>
  <name>{name}</name><author>Torvel</author><category>{category}</category>
  <workout><SteadyState Duration="600" Power="0.6"/></workout>
</workout_file>)";

void add_workout(UiHarness& h, const std::string& file, const std::string& name,
                 const std::string& category) {
    std::string text = kWorkout;
    text.replace(text.find("{name}"), 6, name);
    text.replace(text.find("{category}"), 10, category);
    write_file(h.home / "workouts" / file, text);
}

TEST(WorkoutPicker, PickerGroupsByCategoryAndStartsTheSelection) {
    UiHarness h;
    add_workout(h, "a.zwo", "Alpine", "Climbing");
    add_workout(h, "b.zwo", "Bergamo", "Climbing");
    add_workout(h, "c.zwo", "Coast", "Endurance");
    h.app->reload_workouts();
    h.app->go_to(Page::ride_setup);
    h.frame();
    EXPECT_TRUE(h.drawn("4 workouts"));  // and the built-in ramp test, under "Test"
    int climbing_headings = 0;
    for (const auto& item : h.ui.probe().items()) climbing_headings += item.label == "Climbing";
    EXPECT_EQ(climbing_headings, 1);
    EXPECT_TRUE(h.drawn("Select a workout"));

    ASSERT_TRUE(h.click("Bergamo  \u00b7  10 min"));
    EXPECT_EQ(h.app->ui().selected_workout, 1u);
    EXPECT_TRUE(h.drawn("profile_Bergamo"));
    ASSERT_TRUE(h.click("Start Workout"));
    EXPECT_EQ(h.app->ui().page, Page::riding);
    ASSERT_TRUE(h.app->ride()->workout());
    EXPECT_EQ(h.app->ride()->workout()->name, "Bergamo");
    EXPECT_TRUE(h.drawn("focus_workout_profile"));
}

TEST(WorkoutPicker, SelectionPastAShortenedLibraryShowsNothing) {
    UiHarness h;
    add_workout(h, "a.zwo", "Alpine", "Climbing");
    add_workout(h, "b.zwo", "Bergamo", "Climbing");
    h.app->reload_workouts();
    h.app->go_to(Page::ride_setup);
    h.app->select_workout(2);  // the last of Alpine, Bergamo and the built-in ramp test
    std::filesystem::remove(h.home / "workouts" / "b.zwo");
    h.frame();
    ASSERT_TRUE(h.click("Refresh"));
    EXPECT_TRUE(h.drawn("2 workouts"));
    EXPECT_EQ(h.app->ui().selected_workout, 2u);  // the index survives
    EXPECT_FALSE(h.drawn("Start Workout"));
    EXPECT_FALSE(h.drawn("Select a workout"));
}

// The toolkit reads "##" in a widget label as the start of a hidden id; a rider's name for a
// workout is text, and shows whole.
TEST(WorkoutPicker, NamesWithDoubleHashShowWhole) {
    UiHarness h;
    add_workout(h, "a.zwo", "Over##Unders", "Threshold");
    add_workout(h, "b.zwo", "##", "Threshold");
    add_workout(h, "c.zwo", "Plain", "Threshold");
    h.app->reload_workouts();
    // The picker alone in one window, whose text the toolkit's log can give back.
    const auto draw = [&h] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 500));
        ImGui::Begin("picker");
        ui::draw_workout_picker(*h.app, 320);
        ImGui::End();
    };
    h.ui.frame(draw);
    const std::string text = h.ui.frame_text(draw);
    // Ten minutes at 60 % of FTP: IF 0.60 and TSS 600 s × 0.6² / 3600 s × 100 = 6 beside
    // each whole name; the ramp test's length is what riders take, not its 2000 W on paper.
    for (const char* row :
         {"Over##Unders  \u00b7  10 min", "##  \u00b7  10 min", "Plain  \u00b7  10 min"}) {
        EXPECT_NE(text.find(std::string("\n") + row + " TSS 6  \u00b7  IF 0.60\n"),
                  std::string::npos)
            << row << " in\n"
            << text;
    }
    EXPECT_NE(text.find("\nRamp Test  \u00b7  about 20\u201330 min\n"), std::string::npos);

    // Each row is still its own control: picking one selects that one.
    ASSERT_TRUE(h.ui.click("Over##Unders  \u00b7  10 min", draw));
    ASSERT_TRUE(h.app->ui().selected_workout);
    EXPECT_EQ(h.app->workouts()[*h.app->ui().selected_workout].workout.name, "Over##Unders");
    ASSERT_TRUE(h.ui.click("##  \u00b7  10 min", draw));
    ASSERT_TRUE(h.app->ui().selected_workout);
    EXPECT_EQ(h.app->workouts()[*h.app->ui().selected_workout].workout.name, "##");
}

}  // namespace
}  // namespace pelmora::testing
