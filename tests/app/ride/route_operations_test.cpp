// Route rides through the model: the list from the settings folder's routes after Refresh, a
// broken file listed as skipped, the difficulty kept in config.json, and "Ride Route".
#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace pelmora::testing {
namespace {

using devices::BleCommand;
namespace cmd = devices::command;

// 2 km due east along the equator climbing 100 m: 5 % all the way.
constexpr const char* kClimbGpx =
    R"(<gpx><trk><name>Five per cent</name><trkseg><trkpt lat="0" lon="0"><ele>0</ele></trkpt>)"
    R"(<trkpt lat="0" lon="0.017986"><ele>100</ele></trkpt></trkseg></trk></gpx>)";

TEST(RouteOperations, RefreshListsTheRiderRoutesAndRidesTheChosenOne) {
    AppHarness h;
    connect_devices(h);
    h.frame();
    h.app->start_route_ride();
    EXPECT_FALSE(h.app->session_active());
    EXPECT_EQ(h.app->ui().status_message, "Select a route first");

    const auto routes = h.home / "config" / "routes";
    std::filesystem::create_directories(routes);
    write_file(routes / "climb.gpx", kClimbGpx);
    write_file(routes / "broken.gpx", "<gpx><trk>");
    h.app->reload_routes();
    while (h.app->routes_loading()) {
        h.app->routes();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto& list = h.app->routes();
    ASSERT_EQ(list.routes.size(), 1u);
    EXPECT_EQ(list.routes[0].course->route.name, "Five per cent");
    ASSERT_EQ(list.skipped.size(), 1u);

    // Kept in config.json; the trainer gets 5 % × 60 %.
    h.app->set_route_difficulty(60);
    EXPECT_NE(read_file(h.home / "config" / "config.json").find("\"route_difficulty_pct\": 60"),
              std::string::npos);
    h.app->select_route(0);
    h.take_commands();
    h.app->start_route_ride();
    ASSERT_TRUE(h.app->session_active());
    ASSERT_TRUE(h.app->ride()->route_ride());
    EXPECT_EQ(h.app->ui().status_message, "Route started: Five per cent");
    EXPECT_EQ(
        h.take_commands(),
        (std::vector<BleCommand>{cmd::RequestControl{}, cmd::StartOrResume{}, cmd::SetGrade{300}}));
    // Mid-ride the difficulty goes to the trainer at once.
    h.app->set_route_difficulty(100);
    EXPECT_EQ(h.take_commands(), (std::vector<BleCommand>{cmd::SetGrade{500}}));
}

// 3 km flat due east along the equator.
constexpr const char* kFlatGpx =
    R"(<gpx><trk><name>Flat three</name><trkseg><trkpt lat="0" lon="0"><ele>0</ele></trkpt>)"
    R"(<trkpt lat="0" lon="0.0269796"><ele>0</ele></trkpt></trkseg></trk></gpx>)";

// Steady speed on the flat for 75 kg and the 8-kg bike, solved by halving apart from the
// ride: P = v·m·g·Crr + ½·ρ·CdA·v³.
double steady_mps_for(double watts) {
    double lo = 0, hi = 40;
    for (int i = 0; i < 100; ++i) {
        const double v = (lo + hi) / 2;
        (v * 83 * 9.80665 * 0.004 + 0.5 * 1.225 * 0.32 * v * v * v < watts ? lo : hi) = v;
    }
    return lo;
}

TEST(RouteOperations, RidingARouteAgainShowsTheGapToTheFirstRide) {
    AppHarness h;
    connect_devices(h);
    const auto routes = h.home / "config" / "routes";
    std::filesystem::create_directories(routes);
    write_file(routes / "flat.gpx", kFlatGpx);
    h.app->reload_routes();
    while (h.app->routes_loading()) {
        h.app->routes();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    h.app->select_route(0);
    ASSERT_EQ(h.app->routes().routes.size(), 1u);

    // Frames of 250 ms with the trainer reporting `watts`, until `done`.
    const auto ride_at = [&](float watts, const std::function<bool()>& done) {
        for (int i = 0; i < 4 * 1800 && !done(); ++i) {
            h.send(devices::event::TrainerData{watts, 90, 30, 0, true});
            h.advance(250ms);
            h.frame();
        }
    };
    // The first ride, at 150 W to the end: nothing to race yet.
    h.app->start_route_ride();
    ASSERT_TRUE(h.app->session_active());
    ride_at(150, [&] {
        if (!h.app->session_active()) return true;
        EXPECT_FALSE(h.app->ride()->route_ghost());
        return false;
    });
    ASSERT_FALSE(h.app->session_active());
    ASSERT_EQ(h.app->history().rides().size(), 1u);

    // The second, at 200 W: ahead, and more so the farther it goes. Both ride at their steady
    // speeds past the first kilometre, where the gap grows by 1500 m × (1/v150 − 1/v200).
    h.app->start_route_ride();
    ASSERT_TRUE(h.app->session_active());
    const auto gap_at = [&](double metres) {
        ride_at(200, [&] { return h.app->ride()->route_position_m() >= metres; });
        const auto ghost = h.app->ride()->route_ghost();
        EXPECT_TRUE(ghost) << metres;
        if (ghost) {
            EXPECT_TRUE(ghost->ghost_m && *ghost->ghost_m < h.app->ride()->route_position_m());
        }
        return ghost ? ghost->gap_secs : 0.0;
    };
    const double v150 = steady_mps_for(150), v200 = steady_mps_for(200);  // 8.54, 9.52 m/s
    const double at_1000 = gap_at(1000);
    const double at_2500 = gap_at(2500);
    // At least the steady-speed gap over the first kilometre: the slower start loses more.
    EXPECT_GT(at_1000, 1000 * (1 / v150 - 1 / v200));                   // 12.0 s
    EXPECT_NEAR(at_2500 - at_1000, 1500 * (1 / v150 - 1 / v200), 0.5);  // 18.0 s
    EXPECT_TRUE(core::ghost_gap_text(at_2500).ends_with(" s ahead"));
}

}  // namespace
}  // namespace pelmora::testing
