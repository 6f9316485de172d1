// The figures of a 3-hour ride (10 800 riding seconds): the power curve alone, and every
// figure of the ride (normalized power, stress, zones) with it.
#include "core/analysis/power_curve.hpp"
#include "core/analysis/ride_metrics.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace pelmora;

std::vector<core::SecondSample> three_hours() {
    std::vector<core::SecondSample> out;
    for (int i = 0; i < 3 * 3600; ++i) {
        out.push_back({200 + 80 * std::sin(i / 90.0f) + (i % 7) * 3.0f,
                       static_cast<std::uint16_t>(130 + (i / 60) % 30)});
    }
    return out;
}

void BM_PowerCurve(benchmark::State& state) {
    const auto ride = three_hours();
    std::vector<float> watts;
    for (const auto& s : ride) watts.push_back(s.watts);
    for (auto _ : state) benchmark::DoNotOptimize(core::power_curve(watts));
}
BENCHMARK(BM_PowerCurve)->Unit(benchmark::kMillisecond);

void BM_RideFigures(benchmark::State& state) {
    const auto ride = three_hours();
    for (auto _ : state) {
        std::vector<float> watts;
        watts.reserve(ride.size());
        for (const auto& s : ride) watts.push_back(s.watts);
        benchmark::DoNotOptimize(core::power_curve(watts));
        benchmark::DoNotOptimize(core::ride_metrics(ride, 250, 185));
    }
}
BENCHMARK(BM_RideFigures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
