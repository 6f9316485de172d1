// The after-the-ride pages on the headless interface: opening a 3-hour ride from the history
// (its file read back and worked out, first frame included) and its frames after that; one
// frame of the history's progress with 1000 rides; and working out the figures of 1000
// hour-long ride files again, as a start does when ride_analysis.json is lost.
#include "support/eventually.hpp"
#include "support/ride_script.hpp"
#include "support/ui_harness.hpp"

#include "storage/fit/activity_file.hpp"
#include "storage/ride_analysis_file.hpp"
#include "storage/ride_files.hpp"
#include "storage/ride_history.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace pelmora;
using namespace std::chrono;

// A ride of `secs` seconds for `profile`, `days_ago` days before 2026-06-15, with its FIT file
// written into the home's rides folder.
core::RideRecord write_ride(const storage::ConfigLocation& location, const std::string& profile,
                            int index, std::uint32_t secs, int days_ago) {
    core::RideRecord r;
    r.id = "ride-" + std::to_string(index);
    r.profile_id = profile;
    r.title = "Ride " + std::to_string(index);
    const sys_seconds start = sys_days{2026y / June / 15} - days(days_ago) + 17h;
    r.started_at = core::LocalDateTime{start, 0};
    r.duration_secs = secs;
    r.avg_power_w = 200;
    core::RideTrack track;
    track.started_at = start;
    for (std::uint32_t k = 1; k <= secs; ++k) {
        core::RideSample s;
        s.second = k;
        s.at = start + seconds(k);
        s.power_w = static_cast<std::uint16_t>(200 + 60 * std::sin(k / 100.0));
        s.heart_rate_bpm = 140;
        s.cadence_rpm = 90;
        s.speed_mps = 9;
        s.distance_m = 9.0f * static_cast<float>(k);
        track.samples.push_back(s);
    }
    (void)storage::save_ride_file(location, r, track);
    return r;
}

void BM_OpenThreeHourRide(benchmark::State& state) {
    testing::UiHarness h;
    const std::string me = h.app->config().active_profile().id;
    h.app->for_tests().history.rides_for_tests().push_back(
        write_ride(h.app->config_location(), me, 0, 3 * 3600, 1));
    h.frame();
    for (auto _ : state) {
        h.app->open_ride("ride-0");
        h.frame();
        state.PauseTiming();
        h.app->close_ride();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenThreeHourRide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ThreeHourRideFrame(benchmark::State& state) {
    testing::UiHarness h;
    const std::string me = h.app->config().active_profile().id;
    h.app->for_tests().history.rides_for_tests().push_back(
        write_ride(h.app->config_location(), me, 0, 3 * 3600, 1));
    h.app->open_ride("ride-0");
    h.frame();
    for (auto _ : state) h.frame();
}
BENCHMARK(BM_ThreeHourRideFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// 1000 rides of a rider over three years, each with its figures in ride_analysis.json.
void BM_ProgressFrameWith1000Rides(benchmark::State& state) {
    testing::TempDir home;
    const auto location = storage::ConfigLocation::at(home / "config");
    std::vector<core::RideRecord> rides;
    storage::RideAnalyses analyses;
    std::vector<core::SecondSample> hour;
    for (int i = 0; i < 3600; ++i) hour.push_back({200 + 50 * std::sin(i / 60.0f), 140});
    const core::RideAnalysis figures = core::analyse_ride("", "", hour, 250, 190);
    for (int i = 0; i < 1000; ++i) {
        core::RideRecord r;
        r.id = "ride-" + std::to_string(i);
        r.profile_id = "me";
        r.started_at = core::LocalDateTime{sys_days{2026y / June / 15} - days(i) + 17h, 0};
        r.duration_secs = 3600;
        rides.push_back(r);
        core::RideAnalysis a = figures;
        a.ride_id = r.id;
        analyses.emplace(r.id, a);
    }
    (void)storage::save_ride_analyses(location, analyses);
    (void)storage::save_ride_history(location, rides);
    testing::UiHarness h([&](app::AppEnvironment& env) { env.config_location = location; });
    h.app->for_tests().riders.edit().profiles[0].id = "me";
    h.app->for_tests().riders.edit().active_profile_id = "me";
    h.app->go_to(app::Page::history);
    h.frame();
    for (auto _ : state) {
        h.advance(24h);  // a new day: the progress is worked out again
        h.frame();
    }
}
BENCHMARK(BM_ProgressFrameWith1000Rides)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Wall time from start until the figures of 1000 hour-long ride files are back.
void BM_RebuildFiguresOf1000Rides(benchmark::State& state) {
    testing::TempDir home;
    const auto location = storage::ConfigLocation::at(home / "config");
    std::vector<core::RideRecord> rides;
    for (int i = 0; i < 1000; ++i) rides.push_back(write_ride(location, "me", i, 3600, i));
    (void)storage::save_ride_history(location, rides);
    for (auto _ : state) {
        std::filesystem::remove(location.dir / storage::kRideAnalysisFileName);
        const auto start = steady_clock::now();
        app::RideAnalyses figures(location, rides, [](const core::RideRecord&) {
            return app::RideAnalyses::RiderFigures{250, 190, core::CpValues{250, 20000}};
        });
        while (!figures.take_rebuilt()) std::this_thread::sleep_for(1ms);
        state.SetIterationTime(duration<double>(steady_clock::now() - start).count());
        if (figures.all().size() != 1000) state.SkipWithError("not every ride was rebuilt");
    }
}
BENCHMARK(BM_RebuildFiguresOf1000Rides)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

}  // namespace
