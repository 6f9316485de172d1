// Route rides through the model: the list from the settings folder's routes after Refresh, a
// broken file listed as skipped, the difficulty kept in config.json, and "Ride Route".
#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

}  // namespace
}  // namespace pelmora::testing
