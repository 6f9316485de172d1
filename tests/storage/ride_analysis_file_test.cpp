// ride_analysis.json: what is written reads back the same; a missing or unreadable file asks
// for a rebuild, and the unreadable one is kept aside before it is replaced.
#include "storage/ride_analysis_file.hpp"
#include "support/kept_copies.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pelmora::storage {
namespace {

// Builds a ten-minute ride: 300 s at 180 W, then 300 s at 240 W, with a steady heart rate of 140.
// No critical power is passed, so the result has no W′ balance.
core::RideAnalysis analysed(std::string id) {
    std::vector<core::SecondSample> seconds;
    for (int i = 0; i < 600; ++i) seconds.push_back({i < 300 ? 180.0f : 240.0f, 140});
    return core::analyse_ride(std::move(id), "2026-06-05_1830_Ride.fit", seconds, 240, 190);
}

// Floats are compared exactly, so the file must hold enough digits to restore each one. A field
// that is not listed here goes unchecked when it is lost in the file.
bool same(const core::RideAnalysis& a, const core::RideAnalysis& b) {
    const auto& x = a.metrics;
    const auto& y = b.metrics;
    return a.ride_id == b.ride_id && a.file == b.file && a.ftp == b.ftp &&
           x.riding_secs == y.riding_secs && x.avg_power_w == y.avg_power_w &&
           x.normalized_power_w == y.normalized_power_w &&
           x.intensity_factor == y.intensity_factor && x.training_stress == y.training_stress &&
           x.work_kj == y.work_kj && x.variability_index == y.variability_index &&
           x.efficiency_factor == y.efficiency_factor &&
           x.secs_in_power_zone == y.secs_in_power_zone && x.secs_in_hr_zone == y.secs_in_hr_zone &&
           a.power_curve == b.power_curve && a.target == b.target && a.w_prime == b.w_prime &&
           a.route == b.route;
}

TEST(RideAnalysisFile, WhatIsWrittenReadsBackTheSame) {
    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    // Nothing has been saved yet, and the missing file is reported as a need to rebuild.
    EXPECT_TRUE(load_ride_analyses(location).needs_rebuild);  // none yet
    RideAnalyses rides;
    auto with_target = analysed("a");
    // Each run is a start, a length and a power. The second ends at 420 s and the third starts at
    // 450 s, so the gap must survive and the two runs at 240 W must not be joined.
    with_target.target = {{0, 300, 180}, {300, 120, 240}, {450, 150, 240}};
    rides.emplace("a", with_target);
    auto without_hr = analysed("b");
    // Metrics that have no value must load as absent and not as 0.
    without_hr.metrics.efficiency_factor.reset();
    without_hr.metrics.training_stress.reset();
    rides.emplace("b", without_hr);
    ASSERT_EQ(save_ride_analyses(location, rides), std::nullopt);
    const LoadedAnalyses loaded = load_ride_analyses(location);
    EXPECT_FALSE(loaded.needs_rebuild);
    ASSERT_EQ(loaded.rides.size(), 2u);
    EXPECT_TRUE(same(loaded.rides.at("a"), rides.at("a")));
    EXPECT_TRUE(same(loaded.rides.at("b"), rides.at("b")));
}

TEST(RideAnalysisFile, TheWPrimeBalanceIsKeptAndOlderEntriesLoadWithoutIt) {
    // 300 s at 180 W then 300 s at 240 W against CP 200 W, W′ 10 000 J: 300 s of 40 W take
    // 12 000 J, one match from the 300th second; the lowest is −2 000 J at its end.
    std::vector<core::SecondSample> seconds;
    for (int i = 0; i < 600; ++i) seconds.push_back({i < 300 ? 180.0f : 240.0f, 140});
    // Passing critical power values is what makes analyse_ride work out the W′ balance.
    const auto a = core::analyse_ride("a", "a.fit", seconds, 240, 190, core::CpValues{200, 10000});
    ASSERT_TRUE(a.w_prime);
    EXPECT_NEAR(a.w_prime->summary.lowest_joules, -2000.0f, 0.5f);
    // The balance stays full through the first 300 s, which are below critical power, and falls by
    // 40 J each second after that, so its lowest point is the last second.
    EXPECT_EQ(a.w_prime->summary.lowest_at_secs, 600u);
    ASSERT_EQ(a.w_prime->summary.matches.size(), 1u);
    EXPECT_EQ(a.w_prime->summary.matches[0].start_secs, 300u);
    EXPECT_EQ(a.w_prime->summary.matches[0].secs, 300u);
    EXPECT_NEAR(a.w_prime->summary.matches[0].joules, 12000.0f, 0.5f);

    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    RideAnalyses rides;
    rides.emplace("a", a);
    // Made without critical power values, so this entry stands in for one saved without a balance.
    rides.emplace("older", analysed("older"));
    ASSERT_EQ(save_ride_analyses(location, rides), std::nullopt);
    const LoadedAnalyses loaded = load_ride_analyses(location);
    ASSERT_EQ(loaded.rides.size(), 2u);
    EXPECT_TRUE(same(loaded.rides.at("a"), a));
    EXPECT_FALSE(loaded.rides.at("older").w_prime);
    // Reads the raw text as well, to pin the key name that the file uses.
    const std::string text = testing::read_file(location.dir / kRideAnalysisFileName);
    EXPECT_NE(text.find("\"w_prime\""), std::string::npos);
}

TEST(RideAnalysisFile, ARouteAndItsSplitsAreKept) {
    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    RideAnalyses rides;
    auto on_route = analysed("a");
    // The splits are times that do not decrease along the route, and these values are exact in
    // binary.
    on_route.route = core::RouteGhost{"0123456789abcdef", {20.5f, 41.25f, 61.0f}};
    rides.emplace("a", on_route);
    rides.emplace("b", analysed("b"));
    ASSERT_EQ(save_ride_analyses(location, rides), std::nullopt);
    const LoadedAnalyses loaded = load_ride_analyses(location);
    ASSERT_EQ(loaded.rides.size(), 2u);
    EXPECT_TRUE(same(loaded.rides.at("a"), on_route));
    EXPECT_FALSE(loaded.rides.at("b").route);
}

TEST(RideAnalysisFile, AFileWrittenBeforeRoutesLoadsUnchanged) {
    testing::TempDir dir;
    const auto location = ConfigLocation::at(dir / "config");
    // The fixture is copied in directly, without a save, so the folder has to be made first.
    std::filesystem::create_directories(location.dir);
    std::filesystem::copy_file(std::filesystem::path(TORVEL_SOURCE_DIR) /
                                   "tests/storage/fixtures/ride_analysis_before_routes.json",
                               location.dir / kRideAnalysisFileName);
    const LoadedAnalyses loaded = load_ride_analyses(location);
    EXPECT_FALSE(loaded.needs_rebuild);
    ASSERT_EQ(loaded.rides.size(), 2u);
    // This entry has every part looked at here except an efficiency factor and a route, and those
    // two load as absent.
    const core::RideAnalysis& free = loaded.rides.at("r-free");
    EXPECT_EQ(free.file, "2026-11-02_0715_Free_Ride.fit");
    EXPECT_EQ(free.ftp, 240);
    EXPECT_EQ(free.metrics.riding_secs, 600u);
    EXPECT_FLOAT_EQ(free.metrics.normalized_power_w, 215.5f);
    EXPECT_EQ(free.metrics.training_stress, 13.4f);
    EXPECT_FALSE(free.metrics.efficiency_factor);
    EXPECT_EQ(free.power_curve, (std::vector<core::CurvePoint>{{1, 300}, {5, 280}, {600, 210}}));
    EXPECT_EQ(free.target, (std::vector<core::TargetRun>{{0, 600, 210}}));
    ASSERT_TRUE(free.w_prime);
    EXPECT_EQ(free.w_prime->critical_power.cp_watts, 250);
    EXPECT_FALSE(free.route);
    // This entry has no target and no W′ balance either. Such gaps leave the fields empty and do
    // not make the file ask for a rebuild.
    const core::RideAnalysis& oldest = loaded.rides.at("r-oldest");
    EXPECT_EQ(oldest.metrics.riding_secs, 60u);
    EXPECT_TRUE(oldest.target.empty());
    EXPECT_FALSE(oldest.w_prime);
    EXPECT_FALSE(oldest.route);
}

TEST(RideAnalysisFile, RouteSplitsThatCannotBeARidesAreLeftOutAlone) {
    std::string too_many = "[";
    // The loop includes its upper bound, so the list holds one split more than the limit.
    for (std::size_t i = 0; i <= core::kMaxGhostSplits; ++i) too_many += (i ? ",1" : "1");
    too_many += "]";
    // The cases cover splits that fall, are negative, exceed a float's range or are not a list,
    // digests that are malformed, of the wrong type or absent, a route that is not an object, and
    // too many splits. The malformed digest has 16 characters like the good one, so a check of
    // length alone would let it through.
    const std::string routes[] = {
        R"({"digest": "0123456789abcdef", "splits": [10, 9]})",
        R"({"digest": "0123456789abcdef", "splits": [-1]})",
        R"({"digest": "0123456789abcdef", "splits": [1e300]})",
        R"({"digest": "0123456789abcdef", "splits": "fast"})",
        R"({"digest": "not a digest!!!!", "splits": [10]})",
        R"({"digest": 7, "splits": [10]})",
        R"({"splits": [10]})",
        R"([1, 2])",
        R"({"digest": "0123456789abcdef", "splits": )" + too_many + "}",
    };
    for (const std::string& route : routes) {
        SCOPED_TRACE(route.substr(0, 80));
        testing::TempDir dir;
        const auto location = ConfigLocation::at(dir / "config");
        RideAnalyses rides;
        rides.emplace("a", analysed("a"));
        ASSERT_EQ(save_ride_analyses(location, rides), std::nullopt);
        const auto path = location.dir / kRideAnalysisFileName;
        std::string text = testing::read_file(path);
        // Putting the route just before the ride's "file" key places it inside that ride's object
        // and keeps the text valid JSON, so only the route itself can be refused.
        const auto at = text.find("\"file\"");
        ASSERT_NE(at, std::string::npos);
        text.insert(at, "\"route\": " + route + ",\n");
        testing::write_file(path, text);
        const LoadedAnalyses loaded = load_ride_analyses(location);
        EXPECT_FALSE(loaded.needs_rebuild);
        ASSERT_EQ(loaded.rides.size(), 1u);
        // The ride was saved without a route, so equality means that the bad route was dropped and
        // everything else was kept.
        EXPECT_TRUE(same(loaded.rides.at("a"), rides.at("a")));
    }
}

TEST(RideAnalysisFile, AnUnreadableFileIsRebuiltAndKeptAside) {
    // In turn: text that is not JSON, JSON of the wrong shape, a version other than 1, and an
    // entry whose field has the wrong type. A bad entry asks for a rebuild, unlike a bad route
    // inside an entry.
    for (const std::string text : {"{", "[]", R"({"version": 2, "rides": {}})",
                                   R"({"version": 1, "rides": {"a": {"file": 3}}})"}) {
        SCOPED_TRACE(text);
        testing::TempDir dir;
        const auto location = ConfigLocation::at(dir / "config");
        const auto path = location.dir / kRideAnalysisFileName;
        testing::write_file(path, text);
        EXPECT_TRUE(load_ride_analyses(location).needs_rebuild);
        RideAnalyses rides;
        auto with_target = analysed("a");
        with_target.target = {{0, 300, 180}, {300, 120, 240}, {450, 150, 240}};
        rides.emplace("a", with_target);
        ASSERT_EQ(save_ride_analyses(location, rides), std::nullopt);
        const auto copies = testing::kept_copies(path);
        // Loading and then saving must leave exactly one copy, holding the unreadable text
        // unchanged.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(testing::read_file(copies[0]), text);
        // The replacement is readable, so the rebuild is not asked for again.
        EXPECT_FALSE(load_ride_analyses(location).needs_rebuild);
    }
}

}  // namespace
}  // namespace pelmora::storage
