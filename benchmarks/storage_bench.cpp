// Saving and loading a full ride history (200 rides) and a 20-rider configuration, end to end
// (atomic write with its flush to disk) and as text work alone.
#include "core/ride_record.hpp"
#include "storage/config.hpp"
#include "storage/json_reader.hpp"
#include "storage/ride_history.hpp"
#include "storage/ride_record_json.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pelmora;

// Builds each record the way a finished ride gets one, from session totals through into_record,
// rather than filling in its fields by hand. The index varies the kind, the rider, the energy and
// the distance, so the records are not copies of one another.
std::vector<core::RideRecord> rides(std::size_t count) {
    std::vector<core::RideRecord> out;
    for (std::size_t i = 0; i < count; ++i) {
        core::RideSessionStats stats = core::RideSessionStats::start(
            "Sweet Spot Intervals", i % 2 ? core::RideKind::Workout : core::RideKind::FreeRide,
            core::local_now());
        // The totals are written as average times sample count: 231.4 W and 148 bpm over 3600
        // samples each.
        stats.power_sum = 231.4 * 3600;
        stats.power_samples = 3600;
        stats.hr_sum = 148 * 3600;
        stats.hr_samples = 3600;
        stats.energy_j = 831000.0 + static_cast<double>(i);
        stats.max_power_w = 402.5f;
        // Five rider ids take turns, so in a list of 200 each owns 40 rides.
        out.push_back(core::into_record(stats, "rider-" + std::to_string(i % 5), "Rider",
                                        static_cast<std::uint8_t>(i % 8), 3600,
                                        30123.4f + static_cast<float>(i), 12.5f));
    }
    return out;
}

// Counting starts at 1 because the defaults are the starting point: config(20) appends 19 profiles
// to whatever they hold. Weights run from 61.2 to 73.8 kg and birth years from 1971 to 1989.
storage::AppConfig config(std::size_t riders) {
    storage::AppConfig out = storage::AppConfig::defaults();
    for (std::size_t i = 1; i < riders; ++i) {
        storage::RiderProfile p = storage::RiderProfile::create("Rider " + std::to_string(i));
        p.weight_kg = 60.5f + static_cast<float>(i) * 0.7f;
        p.birth_year = static_cast<std::uint16_t>(1970 + i);
        out.profiles.push_back(p);
    }
    out.saved_devices[core::DeviceRole::Trainer] =
        core::SavedDevice{"AA:BB:CC:DD:EE:FF", "KICKR CORE 1234"};
    return out;
}

// The list is built before the loop, so only saving is timed. Each pass saves the same list to the
// same location, and the size is read after the last one, when the file is sure to have been
// attempted.
void BM_SaveHistory200(benchmark::State& state) {
    const pelmora::testing::TempDir folder;
    const auto location = storage::ConfigLocation::at(folder / "Torvel");
    const auto list = rides(200);
    for (auto _ : state) storage::save_ride_history(location, list);
    state.counters["bytes"] =
        static_cast<double>(fs::file_size(location.dir / "ride_history.json"));
}

// One save before the loop provides the file, and every pass loads that same file again. The
// active profile is also made beforehand, since the loader needs one.
void BM_LoadHistory200(benchmark::State& state) {
    const pelmora::testing::TempDir folder;
    const auto location = storage::ConfigLocation::at(folder / "Torvel");
    storage::save_ride_history(location, rides(200));
    const storage::RiderProfile active = storage::RiderProfile::create("Rider");
    for (auto _ : state) benchmark::DoNotOptimize(storage::load_ride_history(location, active));
}

// The text half of a save: records to JSON values, then to indented text, with no file involved.
// Set against BM_SaveHistory200, it shows how much of a save is not text work.
void BM_SerializeHistory200(benchmark::State& state) {
    const auto list = rides(200);
    for (auto _ : state) {
        storage::json::Json array = storage::json::Json::array();
        for (const auto& r : list) array.push_back(storage::to_json(r));
        benchmark::DoNotOptimize(storage::json::dump_pretty(array));
    }
}

// The way back from the text that BM_SerializeHistory200 produces. Making the text is setup;
// parsing it and turning each item into a record are both timed.
void BM_ParseHistory200(benchmark::State& state) {
    storage::json::Json array = storage::json::Json::array();
    for (const auto& r : rides(200)) array.push_back(storage::to_json(r));
    const std::string text = storage::json::dump_pretty(array);
    for (auto _ : state) {
        const auto value = storage::json::parse(text);
        std::vector<core::RideRecord> out;
        // Every item was written by to_json just above, so each is expected to convert back, and
        // the result is used directly.
        for (const auto& item : *value) out.push_back(*storage::ride_record_from_json(item));
        benchmark::DoNotOptimize(out);
    }
}

// Same scheme as BM_SaveHistory200: the configuration is built once and saved over and over to one
// location.
void BM_SaveConfig20(benchmark::State& state) {
    const pelmora::testing::TempDir folder;
    const auto location = storage::ConfigLocation::at(folder / "Torvel");
    const auto cfg = config(20);
    for (auto _ : state) cfg.save(location);
    state.counters["bytes"] = static_cast<double>(fs::file_size(location.dir / "config.json"));
}

// The configuration is built and saved once in a single step; only loading it is timed.
void BM_LoadConfig20(benchmark::State& state) {
    const pelmora::testing::TempDir folder;
    const auto location = storage::ConfigLocation::at(folder / "Torvel");
    config(20).save(location);
    for (auto _ : state) benchmark::DoNotOptimize(storage::AppConfig::load(location));
}

// All six report in microseconds, so the end-to-end figures can be compared directly with the
// text-only ones.
BENCHMARK(BM_SaveHistory200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadHistory200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerializeHistory200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseHistory200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveConfig20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadConfig20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
