// CPU time of one ride-screen frame on the headless interface, with full chart histories
// and a workout profile, and the same for a route ride (its elevation profile, the next 2 km
// and the route's shape): the cost the rider's machine pays four times a second or more. A
// route frame should cost at most 0.2 ms more than a workout's.
#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include "window/draw_damage.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace pelmora;
using namespace std::chrono_literals;

// A ride in its 30th minute with full chart histories.
void start_long_ride(testing::UiHarness& h) {
    testing::write_file(h.home / "workouts" / "w.zwo", R"(<workout_file><name>Bench</name>
      <workout><Warmup Duration="600" PowerLow="0.4" PowerHigh="0.75"/>
      <IntervalsT Repeat="8" OnDuration="120" OffDuration="120" OnPower="1.05" OffPower="0.55"/>
      <Cooldown Duration="600" PowerLow="0.7" PowerHigh="0.4"/></workout></workout_file>)");
    h.app->reload_workouts();
    h.app->select_workout(0);
    h.send(
        devices::event::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.send(devices::event::RoleStatus{core::DeviceRole::HeartRate,
                                      devices::ConnectionState::Connected});
    h.frame();
    h.app->start_workout_ride();
    // Full histories: half an hour of riding, each quarter second charted.
    for (int i = 0; i < 7200; ++i) {
        const float power = 200 + 40 * std::sin(i / 120.0f);
        h.send(devices::event::TrainerData{power, 90, 32, 0});
        h.send(devices::event::HeartRateReading{150});
        h.advance(250ms);
        h.AppHarness::frame();  // the model alone: drawing each of these is not the point
    }
    h.frame();
}

void BM_DashboardFrame(benchmark::State& state) {
    testing::UiHarness h;
    start_long_ride(h);
    for (auto _ : state) {
        h.send(devices::event::TrainerData{230, 90, 32, 0});
        h.send(devices::event::HeartRateReading{150});
        h.advance(250ms);
        h.frame();
    }
}
BENCHMARK(BM_DashboardFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The frame plus finding the regions it changed, as the window does before drawing; the
// share of the window those regions cover is what a software renderer shades again.
void frames_with_damage(benchmark::State& state, testing::UiHarness& h) {
    window::DrawDamage damage;
    int tick = 0;
    double share = 0;
    for (auto _ : state) {
        h.send(devices::event::TrainerData{225.0f + static_cast<float>(++tick % 7), 90, 32, 0});
        h.send(devices::event::HeartRateReading{150});
        h.advance(250ms);
        h.frame();
        const auto rects = damage.update(*ImGui::GetDrawData());
        const ImVec2 size = ImGui::GetDrawData()->DisplaySize;
        double area = 0;
        if (!rects) {
            area = size.x * size.y;
        } else {
            for (const auto& r : *rects) area += r.area();
        }
        share += area / (size.x * size.y);
    }
    state.counters["damaged_share"] = benchmark::Counter(share, benchmark::Counter::kAvgIterations);
}

void BM_DashboardFrameWithDamage(benchmark::State& state) {
    testing::UiHarness h;
    start_long_ride(h);
    frames_with_damage(state, h);
}
BENCHMARK(BM_DashboardFrameWithDamage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// A 60-km rolling road with a point every 10 m (6000 points), winding so that its shape is
// no straight line: longer than half an hour's riding.
std::string rolling_road_gpx() {
    std::string xml = "<gpx><trk><name>Rolling road</name><trkseg>\n";
    char line[160];
    double lat = 45.0, lon = 6.0;
    for (int i = 0; i <= 6000; ++i) {
        const double d = 10.0 * i;
        const double heading = 0.8 * std::sin(d / 4000.0);  // radians east of north
        lat += 10.0 * std::cos(heading) / 111194.92664;
        lon += 10.0 * std::sin(heading) / (111194.92664 * std::cos(lat * M_PI / 180.0));
        const double ele = 400.0 + 120.0 * std::sin(d / 5000.0) + 20.0 * std::sin(d / 700.0);
        std::snprintf(line, sizeof line,
                      "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele></trkpt>\n", lat, lon, ele);
        xml += line;
    }
    return xml + "</trkseg></trk></gpx>\n";
}

// A route ride in its 30th minute with full chart histories.
void start_long_route_ride(testing::UiHarness& h) {
    testing::load_routes(h, {{"rolling.gpx", rolling_road_gpx()}});
    h.app->select_route(0);
    h.send(
        devices::event::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.send(devices::event::RoleStatus{core::DeviceRole::HeartRate,
                                      devices::ConnectionState::Connected});
    h.frame();
    h.app->start_route_ride();
    for (int i = 0; i < 7200; ++i) {
        const float power = 200 + 40 * std::sin(i / 120.0f);
        h.send(devices::event::TrainerData{power, 90, 32, 0});
        h.send(devices::event::HeartRateReading{150});
        h.advance(250ms);
        h.AppHarness::frame();
    }
    h.frame();
}

void BM_RouteRideFrame(benchmark::State& state) {
    testing::UiHarness h;
    start_long_route_ride(h);
    if (!h.app->ride() || !h.app->ride()->route_ride() || h.app->ride()->complete()) {
        state.SkipWithError("no route ride under way");
        return;
    }
    for (auto _ : state) {
        h.send(devices::event::TrainerData{230, 90, 32, 0});
        h.send(devices::event::HeartRateReading{150});
        h.advance(250ms);
        h.frame();
    }
    state.counters["km_ridden"] = h.app->ride()->distance_m() / 1000.0;
}
BENCHMARK(BM_RouteRideFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_RouteRideFrameWithDamage(benchmark::State& state) {
    testing::UiHarness h;
    start_long_route_ride(h);
    frames_with_damage(state, h);
}
BENCHMARK(BM_RouteRideFrameWithDamage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
