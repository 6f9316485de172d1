// Reading and smoothing a 200-km GPX route of 100 000 points (one every 2 m, rolling hills),
// as the route list does for each file. The goal is under 100 ms.
#include "core/route/route_profile.hpp"
#include "storage/routes/route_file.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kPoints = 100000;
constexpr double kLengthM = 200000.0;

std::string long_gpx() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n <trk><name>Long road</name><trkseg>\n";
    xml.reserve(static_cast<std::size_t>(kPoints) * 80);
    char line[160];
    for (int i = 0; i < kPoints; ++i) {
        // Along a meridian: a degree of latitude is 111 194.93 m.
        const double d = kLengthM * i / (kPoints - 1);
        const double lat = 44.0 + d / 111194.92664;
        const double ele = 300.0 + 80.0 * std::sin(d / 3000.0) + 15.0 * std::sin(d / 450.0);
        std::snprintf(line, sizeof line,
                      "  <trkpt lat=\"%.7f\" lon=\"5.1234567\"><ele>%.1f</ele></trkpt>\n", lat,
                      ele);
        xml += line;
    }
    xml += " </trkseg></trk>\n</gpx>\n";
    return xml;
}

void BM_ReadAndSmoothLongRoute(benchmark::State& state) {
    pelmora::testing::TempDir dir;
    const auto path = dir / "long.gpx";
    const auto xml = long_gpx();
    pelmora::testing::write_file(path, xml);
    for (auto _ : state) {
        auto route = pelmora::storage::read_route_file(path);
        if (!route) {
            state.SkipWithError(route.error().c_str());
            return;
        }
        auto profile = pelmora::core::make_profile(*route);
        benchmark::DoNotOptimize(profile.ascent_m);
    }
    state.counters["file_MiB"] = static_cast<double>(xml.size()) / (1 << 20);
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_ReadAndSmoothLongRoute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
