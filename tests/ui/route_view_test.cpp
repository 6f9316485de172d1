// The ride screen's route panel with a ghost: nothing on a first ride of a route; on the next,
// the gap in words under the figures.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace pelmora::testing {
namespace {

// 1 km flat due east along the equator.
constexpr const char* kGhostKmGpx =
    R"(<gpx><trk><name>Flat kilometre</name><trkseg><trkpt lat="0" lon="0"><ele>0</ele></trkpt>)"
    R"(<trkpt lat="0" lon="0.0089932"><ele>0</ele></trkpt></trkseg></trk></gpx>)";

// Whether the last frame painted a text ending so.
bool painted_ending(const UiHarness& h, std::string_view end) {
    const auto& items = h.ui.probe().items();
    return std::any_of(items.begin(), items.end(),
                       [&](const ui::ProbedItem& i) { return i.label.ends_with(end); });
}

TEST(RouteView, TheGapToTheGhostShowsOnlyOnARideAgain) {
    UiHarness h;
    connect_devices(h);
    const auto routes = h.home / "config" / "routes";
    std::filesystem::create_directories(routes);
    write_file(routes / "flat.gpx", kGhostKmGpx);
    h.app->reload_routes();
    while (h.app->routes_loading()) {
        h.app->routes();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    h.app->select_route(0);
    const auto ride_at = [&](float watts, const std::function<bool()>& done) {
        for (int i = 0; i < 4 * 600 && !done(); ++i) {
            h.send(devices::event::TrainerData{watts, 90, 30, 0, true});
            h.advance(250ms);
            h.frame();
        }
    };

    h.app->start_route_ride();
    bool any_gap = false;
    ride_at(150, [&] {
        any_gap = any_gap || h.drawn("GHOST") || painted_ending(h, " s ahead") ||
                  painted_ending(h, " s behind");
        return !h.app->session_active();
    });
    EXPECT_FALSE(any_gap);
    ASSERT_FALSE(h.app->session_active());

    // Faster the second time: ahead, in the ahead colour.
    h.app->start_route_ride();
    ride_at(200, [&] { return h.app->ride()->route_position_m() >= 600; });
    ASSERT_TRUE(h.app->session_active());
    EXPECT_TRUE(h.drawn("GHOST"));
    EXPECT_TRUE(painted_ending(h, " s ahead"));
    EXPECT_FALSE(painted_ending(h, " s behind"));
}

}  // namespace
}  // namespace pelmora::testing
