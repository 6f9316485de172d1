// Route files as the library meets them: the format from the name, the name from the file,
// and a table of broken files, each refused with its own clear reason.
#include "storage/routes/route_file.hpp"

#include "storage/fit/fit_writer.hpp"
#include "storage/routes/route_document.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pelmora::storage {
namespace {

std::string gpx_of_points(const std::string& points) {
    return "<gpx><trk><trkseg>" + points + "</trkseg></trk></gpx>";
}

// Builds a well-formed FIT file that differs from a course only in the type it declares, so its
// refusal comes from that type and not from damaged bytes.
std::string fit_activity_bytes() {
    fit::FitWriter w;
    w.define(0, 0, {{0, fit::BaseType::Enum}});
    w.write(0, {4});  // an activity, not a course
    return w.finish();
}

// The name is the file name without its extension, used here because the GPX has no name element.
// Extensions match in either case, and the dot is needed: plain "gpx" is not a route file name.
TEST(RouteFile, NamesTheRouteAfterTheFileWhenItGivesNone) {
    const auto route = parse_route(
        gpx_of_points(R"(<trkpt lat="0" lon="0"/><trkpt lat="0" lon="0.001"/>)"), "Morning.GPX");
    ASSERT_TRUE(route) << route.error();
    EXPECT_EQ(route->name, "Morning");
    EXPECT_FALSE(route->has_elevation);
    EXPECT_TRUE(is_route_file_name("a.tcx"));
    EXPECT_TRUE(is_route_file_name("b.FIT"));
    EXPECT_FALSE(is_route_file_name("c.zwo"));
    EXPECT_FALSE(is_route_file_name("gpx"));
}

TEST(RouteFile, BrokenFilesAreRefusedWithTheirReason) {
    std::string deep;
    // The hundred tags are never closed, yet the expected error is about depth and not about a
    // missing end, so the depth limit has to stop the reader before the text runs out.
    for (int i = 0; i < 100; ++i) deep += "<trk>";
    // Each entity from b to e names the one before it 32 times, and a holds 64 letters. Expanding
    // &e; would give 32 × 32 × 32 × 32 × 64 = 67108864 characters from a file of under 600, so the
    // parser must stop during expansion.
    const std::string laughs =
        R"(<?xml version="1.0"?><!DOCTYPE gpx [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)"
        R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
        R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)"
        R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
        R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">)"
        R"(]><gpx><trk><name>&e;</name></trk></gpx>)";
    // The first field only labels the row in failure messages. The file name matters as much as
    // the bytes, since its extension picks the reader.
    struct Case {
        const char* what;
        std::string bytes;
        const char* file;
        std::string error;
    };
    // The rows cover XML that does not parse, XML of the wrong kind, bad points, and routes that
    // read well but break a rule. For the mismatched tag, column 13 is the name inside "</gpx>",
    // after the 10 characters of the two opening tags and "</". Ten degrees along the equator are
    // about 1112 km, just past the 1000 km limit. The .kml row holds GPX text and is still
    // refused, because the name decides.
    const Case cases[] = {
        {"empty", "", "a.gpx", "XML parse error: no element found at line 1, column 1"},
        {"mismatched tag", "<gpx><trk></gpx>", "a.gpx",
         "XML parse error: mismatched tag at line 1, column 13"},
        {"not GPX", "<kml><Placemark/></kml>", "a.gpx", "Not a GPX or TCX file"},
        {"no points", R"(<gpx version="1.1"><trk><name>x</name></trk></gpx>)", "a.gpx",
         "Route file has no points"},
        {"a latitude that is not a number", gpx_of_points(R"(<trkpt lat="abc" lon="0"/>)"), "a.gpx",
         "Point without a valid lat/lon at line 1"},
        {"no longitude", gpx_of_points(R"(<trkpt lat="1"/>)"), "a.gpx",
         "Point without a valid lat/lon at line 1"},
        {"one point", gpx_of_points(R"(<trkpt lat="1" lon="1"/>)"), "a.gpx",
         "Route has fewer than two points"},
        {"latitude beyond the pole",
         gpx_of_points(R"(<trkpt lat="95" lon="0"/><trkpt lat="1" lon="1"/>)"), "a.gpx",
         "Point 1 has no valid latitude/longitude"},
        {"longer than 1000 km",
         gpx_of_points(R"(<trkpt lat="0" lon="0"/><trkpt lat="0" lon="10"/>)"), "a.gpx",
         "Route is longer than the 1000 km limit"},
        {"an external entity",
         R"(<!DOCTYPE gpx [<!ENTITY x SYSTEM "file:///etc/passwd">]><gpx>&x;</gpx>)", "a.gpx",
         // The column is where "&x;" starts.
         "XML parse error: error in processing external entity reference at line 1, column 62"},
        {"entities that multiply", laughs, "a.gpx",
         "XML parse error: limit on input amplification factor (from DTD and entities) breached "
         "at line 1, column 573"},  // where "&e;" starts
        {"nested without end", deep, "a.gpx", "XML nesting is too deep at line 1"},
        {"a TCX activity", "<TrainingCenterDatabase><Activities/></TrainingCenterDatabase>",
         "a.tcx", "TCX file has no course (activities are not routes)"},
        {"TCX point with half a position",
         "<TrainingCenterDatabase><Courses><Course><Track><Trackpoint><Position><LatitudeDegrees>1"
         "</LatitudeDegrees></Position></Trackpoint></Track></Course></Courses>"
         "</TrainingCenterDatabase>",
         "a.tcx", "Trackpoint without a valid position at line 1"},
        {"FIT activity, not a course", fit_activity_bytes(), "a.fit", "Not a FIT course file"},
        {"not a FIT file at all", "hello", "a.fit", "Not a FIT file: too short"},
        {"unknown kind", gpx_of_points(""), "a.kml", "not a route file (.gpx, .tcx, .fit)"},
    };
    for (const auto& c : cases) {
        const auto route = parse_route(c.bytes, c.file);
        ASSERT_FALSE(route) << c.what;
        // The whole message is compared, so a file refused for some other reason than the one its
        // row names fails the test.
        EXPECT_EQ(route.error(), c.error) << c.what;
    }
}

TEST(RouteFile, ReadsAFileAndRefusesOneLargerThanTheLimit) {
    testing::TempDir dir;
    const auto good = dir / "Two points.gpx";
    testing::write_file(good, gpx_of_points(R"(<trkpt lat="0" lon="0"><ele>1</ele></trkpt>)"
                                            R"(<trkpt lat="0" lon="0.001"><ele>2</ele></trkpt>)"));
    const auto route = read_route_file(good);
    ASSERT_TRUE(route) << route.error();
    EXPECT_EQ(route->name, "Two points");
    // One thousandth of a degree on a sphere of radius 6371 km is 6371000 × π / 180 / 1000 =
    // 111.19492664 m. The 1 m rise between the points is not part of it: the slope distance would
    // be about 4.5 mm more, far outside the tolerance.
    EXPECT_NEAR(route->length_m(), 111.19492664, 1e-6);

    const auto big = dir / "big.gpx";
    // One byte over the limit is enough. The content is only spaces, so a reader that skipped the
    // size check would report an XML error instead.
    testing::write_file(big, std::string(kMaxRouteFileBytes + 1, ' '));
    const auto refused = read_route_file(big);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Failed to read " + big.string() + ": file is larger than 16 MiB");

    // A file that cannot be opened gives the same "Failed to read" prefix and path, followed by
    // the system's own reason.
    const auto missing = read_route_file(dir / "none.gpx");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "Failed to read " + (dir / "none.gpx").string() + ": No such file or directory");
}

}  // namespace
}  // namespace pelmora::storage
