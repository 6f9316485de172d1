// Writing the FIT file of a 3-hour ride (10 800 records, a lap per 10-minute segment): the
// encoding alone, and saved to disk (flushed and linked into place). Goal: under 50 ms.
#include "storage/fit/activity_file.hpp"
#include "storage/ride_files.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace pelmora;
using namespace std::chrono;

struct ThreeHours {
    core::RideRecord record;
    core::RideTrack track;
};

ThreeHours three_hours() {
    ThreeHours r;
    const sys_seconds start = sys_days{2026y / June / 5} + 16h;
    r.track.started_at = start;
    for (std::uint32_t s = 0; s < 10800; s += 600) r.track.segment_starts.push_back(s);
    for (std::uint32_t k = 1; k <= 10800; ++k) {
        core::RideSample s;
        s.second = k;
        s.at = start + seconds(k);
        s.power_w = static_cast<std::uint16_t>(180 + k % 60);
        s.heart_rate_bpm = static_cast<std::uint8_t>(130 + k % 20);
        s.cadence_rpm = 90;
        s.speed_mps = 9.0f;
        s.distance_m = 9.0f * static_cast<float>(k);
        r.track.samples.push_back(s);
    }
    r.record.title = "Three Hours";
    r.record.started_at = core::LocalDateTime{start, 7200};
    r.record.duration_secs = 10800;
    r.record.distance_km = 97.2f;
    r.record.avg_power_w = 209;
    return r;
}

void BM_EncodeThreeHourRide(benchmark::State& state) {
    const ThreeHours r = three_hours();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = storage::fit::encode_activity(r.record, r.track);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeThreeHourRide)->Unit(benchmark::kMillisecond);

void BM_SaveThreeHourRide(benchmark::State& state) {
    const ThreeHours r = three_hours();
    testing::TempDir home;
    storage::ConfigLocation location;
    location.dir = home / "Torvel";
    location.legacy_dir = home / ".pelmora";
    for (auto _ : state) {
        const auto saved = storage::save_ride_file(location, r.record, r.track);
        if (!saved) {
            state.SkipWithError(saved.error().c_str());
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(saved.value());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveThreeHourRide)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
