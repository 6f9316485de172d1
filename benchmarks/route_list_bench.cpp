// Building the route list of 50 routes (20 to 125 km, a point every 10 m; GPX and TCX) as the
// application does: read on a thread of its own while the main thread only starts it and
// looks once a frame whether it is there. Figures: the time until the list is ready, and the
// main thread's own CPU time for it (what a frame can lose).
#include "app/ride/route_library.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kRoutes = 50;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Route `i`: (20 + 15 × (i mod 8)) km due north from its own start, rolling hills.
std::string route_text(int i, bool tcx) {
    const int points = (20 + 15 * (i % 8)) * 100;
    std::string out =
        tcx ? "<TrainingCenterDatabase><Courses><Course><Name>Course " + std::to_string(i) +
                  "</Name><Track>\n"
            : "<gpx version=\"1.1\"><trk><name>Route " + std::to_string(i) + "</name><trkseg>\n";
    out.reserve(static_cast<std::size_t>(points) * (tcx ? 190 : 75));
    char line[256];
    for (int k = 0; k < points; ++k) {
        const double d = 10.0 * k;
        const double lat = 40.0 + 0.1 * i + d / 111194.92664;
        const double lon = 5.0 + 0.01 * std::sin(d / 2500.0);
        const double ele = 200.0 + 60.0 * std::sin(d / (2000.0 + 37.0 * i)) + 8 * std::sin(d / 300);
        if (tcx) {
            std::snprintf(line, sizeof line,
                          "<Trackpoint><Position><LatitudeDegrees>%.7f</LatitudeDegrees>"
                          "<LongitudeDegrees>%.7f</LongitudeDegrees></Position>"
                          "<AltitudeMeters>%.1f</AltitudeMeters></Trackpoint>\n",
                          lat, lon, ele);
        } else {
            std::snprintf(line, sizeof line,
                          "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele></trkpt>\n", lat, lon,
                          ele);
        }
        out += line;
    }
    out +=
        tcx ? "</Track></Course></Courses></TrainingCenterDatabase>\n" : "</trkseg></trk></gpx>\n";
    return out;
}

void BM_RouteListOf50(benchmark::State& state) {
    pelmora::testing::TempDir dir;
    double megabytes = 0;
    for (int i = 0; i < kRoutes; ++i) {
        const bool tcx = i % 3 == 2;
        const std::string text = route_text(i, tcx);
        megabytes += static_cast<double>(text.size()) / (1 << 20);
        pelmora::testing::write_file(dir / ("route_" + std::to_string(i) + (tcx ? ".tcx" : ".gpx")),
                                     text);
    }
    const std::filesystem::path folder = dir.path();
    pelmora::app::RouteLibrary library([folder] { return std::vector{folder}; }, {});
    double main_ms = 0;
    std::size_t listed = 0;
    for (auto _ : state) {
        const double before = thread_cpu_ms();
        library.reload();
        main_ms += thread_cpu_ms() - before;
        // The main thread's frames look every 16 ms or so.
        for (;;) {
            const double at = thread_cpu_ms();
            const bool ready = library.poll();
            main_ms += thread_cpu_ms() - at;
            if (ready) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        listed = library.list().routes.size();
    }
    if (listed != kRoutes) state.SkipWithError("not every route was listed");
    state.counters["routes"] = static_cast<double>(listed);
    state.counters["files_MiB"] = megabytes;
    state.counters["main_thread_ms"] =
        benchmark::Counter(main_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RouteListOf50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
