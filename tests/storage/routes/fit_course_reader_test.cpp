// FIT course files: positions in semicircles, altitude or enhanced altitude (× 5, + 500 m)
// and distance (× 100), written field by field as the FIT profile lays them out.
#include "storage/routes/fit_course_reader.hpp"

#include "storage/fit/fit_writer.hpp"

#include <gtest/gtest.h>

namespace pelmora::storage {
namespace {

using fit::BaseType;

TEST(FitCourseReader, PositionsAltitudesAndDistances) {
    fit::FitWriter w;
    w.define(0, 0, {{0, BaseType::Enum}});
    w.write(0, {6});  // course
    // record: position_lat, position_long, altitude, distance
    w.define(1, 20,
             {{0, BaseType::SInt32},
              {1, BaseType::SInt32},
              {2, BaseType::UInt16},
              {5, BaseType::UInt32}});
    // 45° is 2³¹ / 4 semicircles; −90° is −2³¹ / 2. 100 m is (100 + 500) × 5 = 3000.
    w.write(1, {fit::signed_value(536870912), fit::signed_value(-1073741824), 3000, 0});
    // No position: skipped.
    w.write(1, {std::nullopt, std::nullopt, 3000, 500});
    // A device writing enhanced_altitude instead: 12.4 m is 2562.
    w.define(2, 20,
             {{0, BaseType::SInt32},
              {1, BaseType::SInt32},
              {78, BaseType::UInt32},
              {5, BaseType::UInt32}});
    w.write(2, {fit::signed_value(536880912), fit::signed_value(-1073741824), 2562, 12345});
    w.write(1, {fit::signed_value(536890912), fit::signed_value(-1073741824), std::nullopt,
                std::nullopt});
    const auto doc = read_fit_course(w.finish());
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->points.size(), 3u);
    EXPECT_DOUBLE_EQ(doc->points[0].lat_deg, 45.0);
    EXPECT_DOUBLE_EQ(doc->points[0].lon_deg, -90.0);
    EXPECT_DOUBLE_EQ(*doc->points[0].elevation_m, 100.0);
    EXPECT_DOUBLE_EQ(*doc->points[0].distance_m, 0.0);
    // 10 000 semicircles are 10 000 × 180 / 2³¹ degrees.
    EXPECT_NEAR(doc->points[1].lat_deg, 45.0 + 10000 * 180.0 / 2147483648.0, 1e-12);
    EXPECT_NEAR(*doc->points[1].elevation_m, 12.4, 1e-12);
    EXPECT_NEAR(*doc->points[1].distance_m, 123.45, 1e-12);
    EXPECT_FALSE(doc->points[2].elevation_m);
    EXPECT_FALSE(doc->points[2].distance_m);
}

TEST(FitCourseReader, ACourseWithoutPositionsHasNoPoints) {
    fit::FitWriter w;
    w.define(0, 0, {{0, BaseType::Enum}});
    w.write(0, {6});
    const auto doc = read_fit_course(w.finish());
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), "Route file has no points");
}

}  // namespace
}  // namespace pelmora::storage
