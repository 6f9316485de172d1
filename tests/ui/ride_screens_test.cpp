/*
 * Starts rides from the setup page and follows them through the ride screen to the stored record.
 * The tests set the page and the selection directly on the app, draw a frame so that there is
 * something to click, then check the app's fields and what was drawn. Rides move forward only as
 * the harness's clock is advanced and frames are run.
 */
#include "support/ui_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;
using namespace std::chrono_literals;

// The two names in braces are filled in by add_workout(). The 600 s step is what the picker shows
// as "10 min".
constexpr const char* kWorkout = R"(<workout_file>
  <name>{name}</name><author>Torvel</author><category>{category}</category>
  <workout><SteadyState Duration="600" Power="0.6"/></workout>
</workout_file>)";

// Only writes the file; the app lists it after reload_workouts() or a click on "Refresh".
void add_workout(UiHarness& h, const std::string& file, const std::string& name,
                 const std::string& category) {
    std::string text = kWorkout;
    // 6 and 10 are the lengths of the placeholders and must change with them. If one were missing
    // from the template, find() would give npos and replace() would throw.
    text.replace(text.find("{name}"), 6, name);
    text.replace(text.find("{category}"), 10, category);
    write_file(h.home / "workouts" / file, text);
}


TEST(RideSetup, FreeRideStartsFromItsCard) {
    UiHarness h;
    h.app->page = Page::ride_setup;
    // Planted so that the check below can show that starting a free ride clears the selection.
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

TEST(RideSetup, PickerGroupsByCategoryAndStartsTheSelection) {
    UiHarness h;
    add_workout(h, "a.zwo", "Alpine", "Climbing");
    add_workout(h, "b.zwo", "Bergamo", "Climbing");
    add_workout(h, "c.zwo", "Coast", "Endurance");
    h.app->reload_workouts();
    h.app->page = Page::ride_setup;
    h.frame();
    EXPECT_TRUE(h.drawn("3 workouts"));
    int climbing_headings = 0;
    // Each comparison adds 0 or 1; two workouts share the category, yet its heading may be drawn
    // only once.
    for (const auto& item : h.ui.probe().items()) climbing_headings += item.label == "Climbing";
    EXPECT_EQ(climbing_headings, 1);
    EXPECT_TRUE(h.drawn("Select a workout"));

    ASSERT_TRUE(h.click("Bergamo  \u00b7  10 min"));
    // The index counts through the whole library: Alpine is 0, Bergamo 1.
    EXPECT_EQ(h.app->selected_workout, 1u);
    EXPECT_TRUE(h.drawn("profile_Bergamo"));
    ASSERT_TRUE(h.click("Start Workout"));
    EXPECT_EQ(h.app->page, Page::riding);
    ASSERT_TRUE(h.app->active_workout);
    EXPECT_EQ(h.app->active_workout->name, "Bergamo");
    EXPECT_TRUE(h.drawn("focus_workout_profile"));
}

// Index 1 is left pointing past a library of one workout. The page has to check it before use, and
// since a selection still exists it does not ask for one either.
TEST(RideSetup, SelectionPastAShortenedLibraryShowsNothing) {
    UiHarness h;
    add_workout(h, "a.zwo", "Alpine", "Climbing");
    add_workout(h, "b.zwo", "Bergamo", "Climbing");
    h.app->reload_workouts();
    h.app->page = Page::ride_setup;
    h.app->selected_workout = 1;
    std::filesystem::remove(h.home / "workouts" / "b.zwo");
    h.frame();
    ASSERT_TRUE(h.click("Refresh"));
    EXPECT_TRUE(h.drawn("1 workouts"));
    EXPECT_EQ(h.app->selected_workout, 1u);  // the index survives
    EXPECT_FALSE(h.drawn("Start Workout"));
    EXPECT_FALSE(h.drawn("Select a workout"));
}

TEST(RideScreen, PauseTurnsIntoResumeAndEndRideRecords) {
    UiHarness h;
    h.app->page = Page::ride_setup;
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    // Empties the queue of commands that starting the ride filled.
    h.take_commands();
    h.advance(10s);
    h.frame();
    ASSERT_TRUE(h.click("Pause"));
    EXPECT_TRUE(h.app->session_paused);
    EXPECT_TRUE(h.drawn("Resume"));
    EXPECT_FALSE(h.drawn("Pause"));
    ASSERT_TRUE(h.click("Resume"));
    EXPECT_FALSE(h.app->session_paused);
    for (int i = 0; i < 30; ++i) {
        h.advance(1s);
        h.send(devices::event::TrainerData{180, 88, 31, 0});
        h.frame();
    }
    // At least 30, not exactly, as the ride also ran for 10 s before the pause.
    ASSERT_GE(h.app->elapsed_secs, 30u);
    ASSERT_TRUE(h.click("End Ride"));
    EXPECT_EQ(h.app->page, Page::welcome);
    ASSERT_EQ(h.app->rides.size(), 1u);
    EXPECT_NE(read_file(h.home / "config" / "ride_history.json").find("FreeRide"), std::string::npos);
}

// The ride page is opened without starting a ride, so there are no readings to show.
TEST(RideScreen, IdleHintsAndTheHeartRateFallbacks) {
    UiHarness h;
    h.app->page = Page::riding;
    h.frame();
    EXPECT_TRUE(h.drawn("POWER (LAST 5 MIN)"));
    EXPECT_TRUE(h.drawn("Connect HR monitor"));
    EXPECT_TRUE(h.drawn("--"));
}

}  // namespace
}  // namespace pelmora::testing

namespace pelmora::testing {
namespace {

// The sync is switched on although this harness offers no health, so ending the ride must keep the
// record and report the failure in the status message.
TEST(RideScreen, WithoutHealthAStoredRideSaysTheSyncFailed) {
    UiHarness h;
    h.app->config.health_sync_enabled = true;
    h.app->page = Page::ride_setup;
    h.frame();
    ASSERT_TRUE(h.click("Start Free Ride"));
    for (int i = 0; i < 31; ++i) {
        h.advance(1s);
        h.frame();
    }
    ASSERT_TRUE(h.click("End Ride"));
    ASSERT_EQ(h.app->rides.size(), 1u);  // kept locally all the same
    EXPECT_EQ(h.app->status_message,
              "Ride saved locally \u2014 Health sync failed: Apple Health is not available on this Mac");
}

}  // namespace
}  // namespace pelmora::testing
