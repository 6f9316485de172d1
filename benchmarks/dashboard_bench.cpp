// CPU time of one ride-screen frame on the headless interface, with full chart histories
// and a workout profile: the cost the rider's machine pays four times a second or more.
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include "window/draw_damage.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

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

// The same frame plus finding the regions it changed, as the window does before drawing.
void BM_DashboardFrameWithDamage(benchmark::State& state) {
    testing::UiHarness h;
    start_long_ride(h);
    window::DrawDamage damage;
    int tick = 0;
    for (auto _ : state) {
        h.send(devices::event::TrainerData{225.0f + static_cast<float>(++tick % 7), 90, 32, 0});
        h.send(devices::event::HeartRateReading{150});
        h.advance(250ms);
        h.frame();
        benchmark::DoNotOptimize(damage.update(*ImGui::GetDrawData()));
    }
}
BENCHMARK(BM_DashboardFrameWithDamage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
