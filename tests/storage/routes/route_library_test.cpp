// The route list: the folders looked in, the shipped routes with their figures on paper, and a
// broken file skipped with its reason while the rest is read.
#include "storage/routes/route_library.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;

TEST(RouteLibrary, FoldersAsForWorkoutsWithTheSettingsFolderCreated) {
    testing::TempDir root;
    fs::create_directories(root / "prefix" / "bin" / "routes");
    fs::create_directories(root / "prefix" / "share" / "torvel" / "routes");
    const auto dirs =
        route_directories(root / "work", root / "prefix" / "bin" / "torvel", "", root / "config");
    EXPECT_EQ(dirs, (std::vector<fs::path>{root / "prefix" / "bin" / "routes",
                                           root / "prefix" / "share" / "torvel" / "routes",
                                           root / "config" / "routes"}));
    EXPECT_TRUE(fs::is_directory(root / "config" / "routes"));
}

TEST(RouteLibrary, TheShippedRoutesAreWhatTheirFormulasSay) {
    const auto list = load_routes_from({fs::path(TORVEL_SOURCE_DIR) / "routes"});
    EXPECT_TRUE(list.skipped.empty());
    ASSERT_EQ(list.routes.size(), 2u);
    const auto& loop = *list.routes[0].course;
    const auto& climb = *list.routes[1].course;
    EXPECT_EQ(loop.route.name, "Rolling Loop 10 km");
    EXPECT_EQ(climb.route.name, "Steady Climb 6 km at 5 %");
    // A thousand chords round a circle of 10 km: 10 km × sin(π/1000) / (π/1000) = 9999.98 m.
    EXPECT_NEAR(loop.length_m(), 9999.98, 0.05);
    EXPECT_TRUE(loop.loop);
    // 6 km due north at 5 %: 300 m up, nothing down, 5 % all the way.
    EXPECT_NEAR(climb.length_m(), 6000.0, 0.05);
    EXPECT_FALSE(climb.loop);
    EXPECT_NEAR(climb.profile.ascent_m, 300.0, 0.01);
    EXPECT_NEAR(climb.profile.descent_m, 0.0, 0.01);
    EXPECT_NEAR(climb.profile.grade_at(3000), 0.05, 1e-4);
}

TEST(RouteLibrary, ABrokenFileIsSkippedWithItsReason) {
    testing::TempDir dir;
    testing::write_file(dir / "good.gpx", R"(<gpx><trk><trkseg><trkpt lat="0" lon="0"/>)"
                                          R"(<trkpt lat="0" lon="0.01"/></trkseg></trk></gpx>)");
    testing::write_file(dir / "broken.tcx", "<TrainingCenterDatabase>");
    testing::write_file(dir / "notes.txt", "not a route");
    const auto list = load_routes_from({dir.path()});
    ASSERT_EQ(list.routes.size(), 1u);
    EXPECT_EQ(list.routes[0].course->route.name, "good");
    ASSERT_EQ(list.skipped.size(), 1u);
    EXPECT_EQ(list.skipped[0].path, dir / "broken.tcx");
    EXPECT_EQ(list.skipped[0].reason, "Failed to read " + (dir / "broken.tcx").string() +
                                          ": XML parse error: no element found at line 1, "
                                          "column 25");
}

}  // namespace
}  // namespace pelmora::storage
