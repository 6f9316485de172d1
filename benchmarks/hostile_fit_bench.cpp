// Reading two hostile FIT files as they could lie in the rides folder: 4 MB of one-byte empty
// messages (refused once past a day's worth), and 60 000 records with 120 000 pauses (its
// riding seconds found without walking every pause for every record). Prints the time of
// each and the process's peak memory after it (run one at a time with --benchmark_filter for
// each file's own peak).
#include "storage/fit/activity_reader.hpp"
#include "storage/fit/fit_reader.hpp"
#include "storage/fit/fit_writer.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace pelmora::storage::fit;

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string empty_messages_file() {
    FitWriter w;
    w.define(0, 20, {});
    for (int i = 0; i < 4'000'000; ++i) w.write(0, {});
    return w.finish();
}

std::string many_pauses_file() {
    constexpr std::uint64_t t0 = 1'100'000'000;
    FitWriter w;
    w.define(0, 20, {{253, BaseType::UInt32}, {7, BaseType::UInt16}});
    w.define(1, 21, {{253, BaseType::UInt32}, {0, BaseType::Enum}, {1, BaseType::Enum}});
    // A record every 3 s with two 1-s pauses after it: 60 000 records, 120 000 pauses.
    for (std::uint64_t s = 0; s < 60'000; ++s) {
        const std::uint64_t t = t0 + 3 * s;
        w.write(0, {t, 200});
        for (std::uint64_t k = 0; k < 2; ++k) {
            w.write(1, {t + k, 0, 4});      // timer stop all
            w.write(1, {t + k + 1, 0, 0});  // timer start
        }
    }
    return w.finish();
}

void BM_ReadEmptyMessages(benchmark::State& state) {
    const std::string file = empty_messages_file();
    for (auto _ : state) {
        auto messages = read_messages(file);
        benchmark::DoNotOptimize(messages);
        if (messages) state.SkipWithError("a 4-million-message file was read whole");
    }
    state.counters["file_MiB"] = static_cast<double>(file.size()) / (1 << 20);
    state.counters["peak_MiB"] = peak_mib();
}

void BM_RidingSecondsOfManyPauses(benchmark::State& state) {
    const std::string file = many_pauses_file();
    std::size_t pauses = 0;
    for (auto _ : state) {
        const auto activity = read_activity(file);
        if (!activity) {
            state.SkipWithError(activity.error().c_str());
            break;
        }
        pauses = activity->pauses.size();
        auto seconds = riding_seconds(*activity);
        benchmark::DoNotOptimize(seconds);
    }
    state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024;
    state.counters["pauses"] = static_cast<double>(pauses);
    state.counters["peak_MiB"] = peak_mib();
}

}  // namespace

BENCHMARK(BM_ReadEmptyMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RidingSecondsOfManyPauses)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
