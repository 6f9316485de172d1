// The figures of a 3-hour ride (10 800 riding seconds): the power curve alone, every figure
// of the ride (normalized power, stress, zones) with it, and all of that from its FIT file.
#include "core/analysis/power_curve.hpp"
#include "core/analysis/ride_analysis.hpp"
#include "core/analysis/ride_metrics.hpp"
#include "storage/fit/activity_file.hpp"
#include "storage/fit/activity_reader.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace pelmora;

// The ride is computed, not random, so every run measures the same data. Power swings by 80 W
// around 200 W with a 0 to 18 W sawtooth on top, which keeps it between 120 and 298 W. Heart rate
// climbs one beat a minute from 130 to 159 and starts again every 30 minutes.
std::vector<core::SecondSample> three_hours() {
    std::vector<core::SecondSample> out;
    for (int i = 0; i < 3 * 3600; ++i) {
        out.push_back({200 + 80 * std::sin(i / 90.0f) + (i % 7) * 3.0f,
                       static_cast<std::uint16_t>(130 + (i / 60) % 30)});
    }
    return out;
}

// The watts are pulled out before the loop, so only the curve itself is timed.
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
        // Here the copy into plain watts is part of the timed work, unlike in BM_PowerCurve,
        // because the curve takes watts alone while the other figures take the whole samples.
        std::vector<float> watts;
        watts.reserve(ride.size());
        for (const auto& s : ride) watts.push_back(s.watts);
        benchmark::DoNotOptimize(core::power_curve(watts));
        benchmark::DoNotOptimize(core::ride_metrics(ride, 250, 185));
    }
}
BENCHMARK(BM_RideFigures)->Unit(benchmark::kMillisecond);

// Reading the ride file back and working out its figures, as a rebuild does for each ride.
void BM_RideFileToFigures(benchmark::State& state) {
    core::RideRecord record;
    record.duration_secs = 3 * 3600;
    core::RideTrack track;
    // A fixed start, 20 000 days after the clock's epoch, keeps the encoded times the same from
    // run to run.
    track.started_at = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    std::uint32_t k = 0;
    for (const auto& s : three_hours()) {
        core::RideSample r;
        // Seconds count from 1, so the last sample has second 10 800, lies three hours after the
        // start and stands at 97 200 m.
        r.second = ++k;
        r.at = track.started_at + std::chrono::seconds(k);
        // The cast drops the fraction: the second sample, about 203.9 W, is stored as 203. The
        // ride read back therefore differs slightly from the one the other two benchmarks use.
        r.power_w = static_cast<std::uint16_t>(s.watts);
        r.heart_rate_bpm = static_cast<std::uint8_t>(s.heart_rate_bpm);
        r.cadence_rpm = 90;
        r.speed_mps = 9;
        r.distance_m = 9.0f * static_cast<float>(k);
        track.samples.push_back(r);
    }
    // Encoded once, outside the loop. Each pass decodes this string from memory, so neither
    // writing nor the disk is in the figure.
    const std::string file = storage::fit::encode_activity(record, track);
    for (auto _ : state) {
        const auto activity = storage::fit::read_activity(file);
        const auto seconds = storage::fit::riding_seconds(*activity);
        benchmark::DoNotOptimize(core::analyse_ride("id", "f.fit", seconds, 250, 185));
    }
    state.counters["file_kb"] = static_cast<double>(file.size()) / 1024;
}
BENCHMARK(BM_RideFileToFigures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
