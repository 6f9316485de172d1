// GPX and TCX route files in the shapes other tools write them: namespaces with and without
// prefixes, routes instead of tracks, missing elevations, Windows line ends.
#include "storage/routes/route_xml_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

// An empty ele or dist means the file gave no value, which is not the same as zero: the first TCX
// point has a distance of 0, while its second point has no elevation at all.
struct XmlPoint {
    double lat, lon;
    std::optional<double> ele;
    std::optional<double> dist;
};

// An empty name means the document itself gives none. The reader leaves it empty, and parse_route
// fills in the file name later.
struct XmlCase {
    const char* what;
    std::string xml;
    std::optional<std::string> name;
    std::vector<XmlPoint> points;
};

// Every case must come out as the same plain list of points, whatever the markup around them, so
// one loop can check them all.
TEST(RouteXmlReader, ReadsTheShapesOtherToolsWrite) {
    // Several cases carry a decoy. The metadata name wins over the track name, a route point's
    // name "start" is not the route's name, and the track is taken although the route stands
    // before it. The lap's 200 m must not be read as a point's distance. Two segments are joined
    // in file order, and " 1.5 " and "+2" read as 1.5 and 2.
    const std::vector<XmlCase> cases = {
        {"GPX 1.1 track with its default namespace",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="x" xmlns="http://www.topografix.com/GPX/1/1">
 <metadata><name>Col de Test</name></metadata>
 <trk><name>Track name</name><trkseg>
  <trkpt lat="45.1" lon="6.2"><ele>1000.5</ele></trkpt>
  <trkpt lat="45.2" lon="6.3"><ele>1010</ele><time>2026-01-01T00:00:00Z</time></trkpt>
 </trkseg></trk></gpx>)",
         "Col de Test",
         {{45.1, 6.2, 1000.5, {}}, {45.2, 6.3, 1010, {}}}},
        {"prefixed namespace, two segments, the track's own name",
         R"(<g:gpx xmlns:g="http://www.topografix.com/GPX/1/1"><g:trk><g:name>Loop</g:name>
<g:trkseg><g:trkpt lat="1" lon="2"><g:ele>3</g:ele></g:trkpt></g:trkseg>
<g:trkseg><g:trkpt lat="-1.5" lon="-2.5"><g:ele>-4</g:ele></g:trkpt></g:trkseg></g:trk></g:gpx>)",
         "Loop",
         {{1, 2, 3, {}}, {-1.5, -2.5, -4, {}}}},
        {"a route (rte/rtept) instead of a track",
         R"(<gpx xmlns="http://www.topografix.com/GPX/1/1"><rte><name>Planned</name>
<rtept lat="10" lon="20"><ele>5</ele><name>start</name></rtept><rtept lat="10.01" lon="20"/></rte></gpx>)",
         "Planned",
         {{10, 20, 5, {}}, {10.01, 20, {}, {}}}},
        {"a track wins over a route in the same file",
         R"(<gpx><rte><rtept lat="9" lon="9"/><rtept lat="9" lon="9.1"/></rte>
<trk><trkseg><trkpt lat="1" lon="1"/><trkpt lat="1" lon="1.1"/></trkseg></trk></gpx>)",
         std::nullopt,
         {{1, 1, {}, {}}, {1, 1.1, {}, {}}}},
        {"missing and empty elevations, CRLF line ends and spaces around numbers",
         "<gpx>\r\n<trk>\r\n<trkseg>\r\n<trkpt lat=\" 1.5 \" lon=\"+2\">\r\n<ele>\r\n 12.5 "
         "\r\n</ele>\r\n</trkpt>\r\n<trkpt lat=\"1.6\" lon=\"2\"><ele></ele></trkpt>\r\n"
         "<trkpt lat=\"1.7\" lon=\"2\"/>\r\n</trkseg>\r\n</trk>\r\n</gpx>\r\n",
         std::nullopt,
         {{1.5, 2, 12.5, {}}, {1.6, 2, {}, {}}, {1.7, 2, {}, {}}}},
        {"TCX course with distances; a point without a position is skipped",
         R"(<?xml version="1.0"?>
<TrainingCenterDatabase xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2">
 <Courses><Course><Name>Hill</Name><Lap><DistanceMeters>200</DistanceMeters></Lap><Track>
  <Trackpoint><Time>2026-01-01T00:00:00Z</Time><Position><LatitudeDegrees>50.5</LatitudeDegrees>
   <LongitudeDegrees>4.25</LongitudeDegrees></Position><AltitudeMeters>100</AltitudeMeters>
   <DistanceMeters>0</DistanceMeters></Trackpoint>
  <Trackpoint><Time>2026-01-01T00:00:10Z</Time></Trackpoint>
  <Trackpoint><Position><LatitudeDegrees>50.501</LatitudeDegrees>
   <LongitudeDegrees>4.25</LongitudeDegrees></Position><DistanceMeters>111.2</DistanceMeters>
  </Trackpoint>
 </Track></Course></Courses></TrainingCenterDatabase>)",
         "Hill",
         {{50.5, 4.25, 100, 0}, {50.501, 4.25, {}, 111.2}}},
    };
    for (const auto& c : cases) {
        const auto doc = parse_route_xml(c.xml);
        ASSERT_TRUE(doc) << c.what << ": " << doc.error();
        EXPECT_EQ(doc->name, c.name) << c.what;
        // The sizes must match before the loop, which indexes both lists by the expected count;
        // going on with fewer points would read past the end.
        ASSERT_EQ(doc->points.size(), c.points.size()) << c.what;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const auto& got = doc->points[i];
            EXPECT_DOUBLE_EQ(got.lat_deg, c.points[i].lat) << c.what << " #" << i;
            EXPECT_DOUBLE_EQ(got.lon_deg, c.points[i].lon) << c.what << " #" << i;
            // Comparing the optionals themselves checks presence and value at once: a missing
            // elevation equals only a missing one, so a reader that filled in 0 would fail.
            EXPECT_EQ(got.elevation_m, c.points[i].ele) << c.what << " #" << i;
            EXPECT_EQ(got.distance_m, c.points[i].dist) << c.what << " #" << i;
        }
    }
}

}  // namespace
}  // namespace pelmora::storage
