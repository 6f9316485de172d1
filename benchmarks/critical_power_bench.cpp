// Critical power and W′ from 90 days of rides (two rides a day, each with a 3-hour curve):
// the best of their curves and the fit; and the W′ balance of a 3-hour ride with its lowest
// point and matches. Both are meant to stay well under a millisecond.
#include "core/analysis/critical_power.hpp"
#include "core/analysis/power_curve.hpp"
#include "core/analysis/w_prime_balance.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace pelmora;

std::vector<float> three_hour_watts(int seed) {
    std::vector<float> out;
    for (int i = 0; i < 3 * 3600; ++i) {
        out.push_back(220 + 120 * std::sin((i + seed * 37) / 90.0f) + (i % 7) * 3.0f);
    }
    return out;
}

void BM_CriticalPowerOf90Days(benchmark::State& state) {
    // The curves are what the ride analyses keep; working them out is not part of the fit.
    std::vector<std::vector<core::CurvePoint>> curves;
    const auto base = core::power_curve(three_hour_watts(0));
    for (int ride = 0; ride < 180; ++ride) {
        auto curve = base;
        for (auto& p : curve) p.watts *= 0.9f + 0.001f * static_cast<float>(ride % 100);
        curves.push_back(std::move(curve));
    }
    for (auto _ : state) {
        const auto best = core::best_of(curves);
        benchmark::DoNotOptimize(core::fit_critical_power(best));
    }
}
BENCHMARK(BM_CriticalPowerOf90Days)->Unit(benchmark::kMicrosecond);

void BM_WPrimeBalanceOfThreeHours(benchmark::State& state) {
    const auto watts = three_hour_watts(1);
    const core::CriticalPower rider{260.0f, 20000.0f};
    for (auto _ : state) {
        const auto balance = core::w_prime_balance(watts, rider);
        benchmark::DoNotOptimize(core::summarise_w_prime(balance, rider.w_prime_joules));
    }
}
BENCHMARK(BM_WPrimeBalanceOfThreeHours)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
