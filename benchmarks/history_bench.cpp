// CPU time of one frame of the history page with a full history of 200 rides of the active
// rider on the headless interface: what scrolling it costs per frame.
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace pelmora;

void BM_HistoryFrame(benchmark::State& state) {
    testing::UiHarness h;
    const std::string me = h.app->config().active_profile().id;
    for (std::uint64_t i = 0; i < 200; ++i) {
        core::RideRecord r = testing::stored_ride("Sweet Spot 3x10", 3600 + i);
        r.id = "ride-" + std::to_string(i);
        r.profile_id = me;
        r.kind = i % 3 ? core::RideKind::Workout : core::RideKind::FreeRide;
        r.distance_km = 30.5f;
        r.avg_power_w = static_cast<std::uint16_t>(150 + i % 80);
        r.avg_hr_bpm = 140;
        r.calories_kcal = 700;
        h.app->for_tests().history.rides_for_tests().push_back(r);
    }
    h.app->go_to(app::Page::history);
    h.frame();
    for (auto _ : state) h.frame();
}
BENCHMARK(BM_HistoryFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
