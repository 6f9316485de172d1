// A ride opened from the history: its figures, charts, laps and zones from its ride file, and
// the way back.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include "ui/free_ride_card.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

namespace pelmora::testing {
namespace {

using app::Page;
namespace ev = devices::event;

TEST(RideDetail, OpensFromTheHistoryAndGoesBack) {
    UiHarness h;
    set_up_rider(h, 200, {make_workout("Two Steps", {{60, 0.9f, 0.9f}, {60, 1.2f, 1.2f}})});
    connect_devices(h);
    h.frame();
    h.app->select_workout(0);
    h.app->start_workout_ride();
    // 180 W then 240 W as the trainer holds the workout's steps (90 % and 120 % of 200).
    ride_for(h, 60s, 250ms, {ev::TrainerData{180.0f, 90.0f, 30.0f, 0.0f}, 140});
    ride_for(h, 61s, 250ms, {ev::TrainerData{240.0f, 92.0f, 33.0f, 0.0f}, 155});
    ASSERT_FALSE(h.app->session_active());
    h.frame();
    ASSERT_TRUE(h.click("Done"));  // the summary of the workout just completed
    h.frame();
    EXPECT_FALSE(h.drawn("Done"));
    h.app->go_to(Page::history);
    h.frame();
    ASSERT_TRUE(h.click("Two Steps"));
    h.frame();
    EXPECT_EQ(h.app->ui().page, Page::ride_detail);
    ASSERT_TRUE(h.app->ride_detail());
    const app::RideDetail& d = *h.app->ride_detail();
    EXPECT_FALSE(d.file_problem);
    // One lap per workout segment, from the ride file.
    ASSERT_EQ(d.laps.size(), 2u);
    EXPECT_EQ(d.laps[0].riding_secs, 60u);
    EXPECT_NEAR(d.laps[0].avg_power_w, 180.0f, 0.01f);
    EXPECT_NEAR(d.laps[1].avg_power_w, 240.0f, 0.01f);
    EXPECT_NEAR(d.laps[1].avg_hr_bpm.value_or(0), 155.0f, 0.01f);
    // Each lap beside what it asked: steady power, so its NP is its average.
    EXPECT_NEAR(d.laps[0].target_w.value_or(0), 180.0f, 0.01f);
    EXPECT_NEAR(d.laps[1].target_w.value_or(0), 240.0f, 0.01f);
    EXPECT_NEAR(d.laps[1].normalized_power_w, 240.0f, 0.01f);
    // Averages and maxima beside the figures: (180 + 240) / 2 = 210 W on average.
    EXPECT_TRUE(h.drawn("AVG POWER"));
    EXPECT_TRUE(h.drawn("210 W"));
    EXPECT_TRUE(h.drawn("CALORIES"));
    // Best efforts: the second minute's 240 W for 5 s and 1 min; nothing lasted 5 minutes, and
    // there is no earlier ride to compare with.
    ASSERT_EQ(d.best_efforts.size(), 5u);
    EXPECT_EQ(d.best_efforts[0].secs, 5u);
    EXPECT_NEAR(d.best_efforts[0].this_ride_w.value_or(0), 240.0f, 0.01f);
    EXPECT_NEAR(d.best_efforts[1].this_ride_w.value_or(0), 240.0f, 1.0f);
    EXPECT_FALSE(d.best_efforts[2].this_ride_w);
    EXPECT_FALSE(d.best_efforts[0].best_90_days_w);
    EXPECT_TRUE(h.drawn("BEST EFFORTS"));
    EXPECT_TRUE(h.drawn("240 W  new best"));
    // The workout's target lies under the power: a minute at 180 W, then a minute at 240 W.
    std::map<float, int> seconds_at_target;
    for (const auto& stretch : d.stretches) {
        for (const auto& p : stretch) {
            if (p.target_w) ++seconds_at_target[*p.target_w];
        }
    }
    EXPECT_EQ(seconds_at_target, (std::map<float, int>{{180.0f, 60}, {240.0f, 60}}));
    // CP follows the FTP (200 W), W′ 20 000 J: a minute at 240 W takes 2 400 J, one match.
    ASSERT_TRUE(d.w_prime);
    EXPECT_NEAR(d.w_prime->summary.lowest_joules, 17600.0f, 0.5f);
    EXPECT_EQ(d.w_prime->summary.lowest_at_secs, 120u);
    ASSERT_EQ(d.w_prime->summary.matches.size(), 1u);
    EXPECT_NEAR(d.w_prime->summary.matches[0].joules, 2400.0f, 0.5f);
    ASSERT_TRUE(d.analysis && d.analysis->w_prime);
    EXPECT_EQ(d.analysis->w_prime->summary, d.w_prime->summary);
    EXPECT_TRUE(h.drawn("W\u2032 BALANCE (kJ)"));
    EXPECT_TRUE(h.drawn("Lowest W\u2032 17.6 kJ at 2:00  \u00b7  CP 200 W, W\u2032 20.0 kJ"));
    EXPECT_TRUE(h.drawn("Matches burnt: 1 (2.4 kJ at 1:00)"));
    EXPECT_TRUE(h.drawn("POWER CURVE"));
    EXPECT_TRUE(h.drawn("TIME IN POWER ZONES"));
    // 60 s at 90 % of FTP (Tempo), 60 s at 120 % (VO2 max).
    EXPECT_TRUE(h.drawn("Z3 Tempo  \u00b7  1m 00s  \u00b7  50%"));
    EXPECT_TRUE(h.drawn("Z5 VO2 max  \u00b7  1m 00s  \u00b7  50%"));

    ASSERT_TRUE(h.click("Open Ride File"));
    ASSERT_EQ(h.shown_files.size(), 1u);
    EXPECT_EQ(h.shown_files[0], h.app->ride_files_folder() / d.file);

    h.press_key(kKeyEscape);
    EXPECT_EQ(h.app->ui().page, Page::history);
    EXPECT_FALSE(h.app->ride_detail());
}

TEST(RideDetail, ARideWithoutItsFileShowsItsTotalsOnly) {
    UiHarness h;
    core::RideRecord r;
    r.id = "old-ride";
    r.profile_id = h.app->config().active_profile().id;
    r.title = "Before Ride Files";
    r.duration_secs = 1800;
    h.app->for_tests().history.rides_for_tests().push_back(r);
    h.app->open_ride("old-ride");
    h.frame();
    ASSERT_TRUE(h.app->ride_detail());
    EXPECT_TRUE(h.app->ride_detail()->file_problem);
    EXPECT_TRUE(h.drawn("Before Ride Files"));
    ASSERT_TRUE(h.click("Back"));
    EXPECT_EQ(h.app->ui().page, Page::history);
}

}  // namespace
}  // namespace pelmora::testing

namespace pelmora::testing {
namespace {

// Along the equator (a metre east is 1 / 111 194.93 of a degree): 300 m flat at 0 m, 400 m up
// to 20 m (5 %), 100 m on top, 300 m down to 10 m, 100 m flat. The plateaus are wider than
// the 40-m smoothing, so the road climbs 20 m and descends 10 m.
std::string hill_gpx() {
    const std::pair<double, double> points[] = {{0, 0},    {300, 0},   {700, 20},
                                                {800, 20}, {1100, 10}, {1200, 10}};
    std::string gpx = "<gpx><trk><name>Little Hill</name><trkseg>";
    for (const auto& [along, ele] : points) {
        gpx += fmt::format(R"(<trkpt lat="0" lon="{:.9f}"><ele>{}</ele></trkpt>)",
                           along / 111194.92664, ele);
    }
    return gpx + "</trkseg></trk></gpx>";
}

TEST(RideDetail, ARouteRideShowsItsDistanceClimbAndDescent) {
    UiHarness h;
    load_routes(h, {{"hill.gpx", hill_gpx()}});
    ASSERT_EQ(h.app->routes().routes.size(), 1u);
    connect_devices(h);
    h.frame();
    h.app->select_route(0);
    h.app->start_route_ride();
    ASSERT_TRUE(h.app->session_active());
    for (int i = 0; i < 4 * 600 && !h.app->ride()->complete(); ++i) {
        ride_for(h, 250ms, 250ms, {ev::TrainerData{220.0f, 90.0f, 30.0f, 0.0f}, 140});
    }
    ASSERT_TRUE(h.app->ride()->complete());
    h.app->end_workout_ride();
    ASSERT_FALSE(h.app->session_active());
    h.app->go_to(Page::history);
    h.frame();
    h.frame();
    // The card: the road's whole 1.2 km and its 20 m of climbing.
    EXPECT_TRUE(h.drawn("Little Hill"));
    EXPECT_TRUE(h.drawn("20 m elev"));
    bool distance_shown = false;
    for (const auto& item : h.ui.probe().items()) {
        if (item.label.find("\u00b7  1.2 km") != std::string::npos) distance_shown = true;
    }
    EXPECT_TRUE(distance_shown);
    ASSERT_TRUE(h.click("Little Hill"));
    h.frame();
    ASSERT_EQ(h.app->ui().page, Page::ride_detail);
    ASSERT_TRUE(h.app->ride_detail());
    const app::RideDetail& d = *h.app->ride_detail();
    EXPECT_FALSE(d.file_problem);
    EXPECT_EQ(d.descent_m, std::optional<float>(10.0f));
    bool facts_shown = false;
    for (const auto& item : h.ui.probe().items()) {
        if (item.label.find("1.2 km  \u00b7  \u2191 20 m  \u2193 10 m") != std::string::npos) {
            facts_shown = true;
        }
    }
    EXPECT_TRUE(facts_shown);
}

}  // namespace
}  // namespace pelmora::testing
