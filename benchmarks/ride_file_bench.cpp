// Writing the FIT file of a 3-hour ride (10 800 records, a lap per 10-minute segment): the
// encoding alone, and saved to disk (flushed and linked into place). Goal: under 50 ms.
// And a checkpoint of the ride in progress at minute 1 and at hour 3: the main thread's
// part (taking the new samples and the summary, handing them to the writer; goal: under
// 2 ms), and the writer thread's append flushed to disk, which must not grow with the ride.
#include "storage/checkpoint_writer.hpp"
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

// The main thread's part of one checkpoint `minutes` into the ride: the samples since the
// last checkpoint (30 s) copied out of the track, the summary built, the batch handed over.
void BM_CheckpointHandOff(benchmark::State& state) {
    const ThreeHours r = three_hours();
    const auto upto = static_cast<std::size_t>(state.range(0)) * 60;
    testing::TempDir home;
    storage::CheckpointWriter writer(home / storage::kRideCheckpointFileName);
    writer.begin({"bench", r.track.started_at, r.track.segment_starts});
    writer.append({{r.track.samples.begin(), r.track.samples.begin() + upto - 30}, {}, r.record});
    writer.wait_idle();
    core::RideSessionStats stats =
        core::RideSessionStats::start("Three Hours", core::RideKind::Workout, r.record.started_at);
    stats.power_sum = 209.0 * 43200;
    stats.power_samples = 43200;
    for (auto _ : state) {
        storage::CheckpointBatch batch;
        batch.samples.assign(r.track.samples.begin() + upto - 30, r.track.samples.begin() + upto);
        batch.record = core::into_record(stats, "p1", "Sam", 2, upto, 97200.0f, 0.0f);
        writer.append(std::move(batch));
        state.PauseTiming();
        writer.wait_idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckpointHandOff)->Arg(1)->Arg(180)->Unit(benchmark::kMicrosecond);

// The writer's whole job for one checkpoint at that point: 30 samples and the summary
// appended and flushed to disk (wall time: it waits for the disk).
void BM_CheckpointAppendFlushed(benchmark::State& state) {
    const ThreeHours r = three_hours();
    const auto upto = static_cast<std::size_t>(state.range(0)) * 60;
    testing::TempDir home;
    storage::CheckpointWriter writer(home / storage::kRideCheckpointFileName);
    writer.begin({"bench", r.track.started_at, r.track.segment_starts});
    writer.append({{r.track.samples.begin(), r.track.samples.begin() + upto - 30}, {}, r.record});
    writer.wait_idle();
    const std::vector<core::RideSample> last30(r.track.samples.begin() + upto - 30,
                                               r.track.samples.begin() + upto);
    for (auto _ : state) {
        writer.append({last30, {}, r.record});
        writer.wait_idle();
    }
}
BENCHMARK(BM_CheckpointAppendFlushed)
    ->Arg(1)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
