// The history page as a rider sees it: only their own rides, newest first.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

core::RideRecord ride_of(const std::string& profile_id, std::string title, std::uint64_t secs) {
    core::RideRecord r = stored_ride(std::move(title), secs);
    r.id = "ride-" + r.title;
    r.profile_id = profile_id;
    return r;
}

TEST(HistoryPage, ARiderWithoutRidesIsToldHowToGetOne) {
    UiHarness h;
    h.app->go_to(app::Page::history);
    h.frame();
    EXPECT_TRUE(h.drawn("Ride History"));
    EXPECT_TRUE(h.drawn("Rides for " + h.app->config().active_profile().name));
    EXPECT_TRUE(h.drawn("No rides yet"));
    EXPECT_FALSE(h.drawn("RECENT RIDES"));
}

TEST(HistoryPage, OnlyTheActiveRidersRidesAreShown) {
    UiHarness h;
    const std::string me = h.app->config().active_profile().id;
    // Replaces the whole list and puts another rider's ride on either side of the rider's own, so
    // a filter that only looked at the first or last entry would be caught.
    h.app->for_tests().history.rides_for_tests() = {ride_of("someone-else", "Their Newest", 4000),
                                                    ride_of(me, "Mine", 3661),
                                                    ride_of("someone-else", "Theirs", 59)};
    // Index 1 is the ride titled "Mine"; these edits must follow if the list above is reordered.
    h.app->for_tests().history.rides_for_tests()[1].kind = core::RideKind::Workout;
    h.app->for_tests().history.rides_for_tests()[1].distance_km = 21.46f;
    h.app->for_tests().history.rides_for_tests()[1].avg_power_w = 187;
    h.app->for_tests().history.rides_for_tests()[1].calories_kcal = 612;
    h.app->go_to(app::Page::history);
    h.frame();
    EXPECT_TRUE(h.drawn("RECENT RIDES"));
    EXPECT_TRUE(h.drawn("Mine"));
    EXPECT_TRUE(h.drawn("WORKOUT"));
    // 3661 s is 1 h 1 min 1 s, and from an hour on the seconds are left out. 21.46 km is rounded
    // to one decimal, 21.5.
    EXPECT_TRUE(h.drawn("1h 01m  \u00b7  21.5 km"));
    // No ride file to work its figures out from: no training stress.
    EXPECT_TRUE(h.drawn("187 W avg  \u00b7  TSS --  \u00b7  -- bpm"));
    EXPECT_TRUE(h.drawn("612 kcal"));
    EXPECT_FALSE(h.drawn("Their Newest"));
    EXPECT_FALSE(h.drawn("Theirs"));
}

TEST(HistoryPage, AFinishedRideIsListedAtOnce) {
    UiHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    ride_for(h, 40s, 250ms, {devices::event::TrainerData{180.0f, 90.0f, 30.0f, 0.0f}, 150});
    // Free rides are ended by the same call as workouts. The ride has to be in the list right
    // after it, without the app being started again.
    h.app->end_workout_ride();
    h.app->go_to(app::Page::history);
    h.frame();
    EXPECT_TRUE(h.drawn("Free Ride"));
    // 30 km/h for 40 s is 30 × 40 / 3600 = 0.33 km, shown as 0.3.
    EXPECT_TRUE(h.drawn("40s  \u00b7  0.3 km"));
    // 40 s at 180 W for FTP 200: IF 0.9, TSS 40 × 180 × 0.9 / (200 × 3600) × 100 = 0.9.
    EXPECT_TRUE(h.drawn("180 W avg  \u00b7  TSS 1  \u00b7  150 bpm"));
}

}  // namespace
}  // namespace pelmora::testing
