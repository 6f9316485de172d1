// Reader of GPX 1.1 (trk/trkseg/trkpt, or rte/rtept when there is no track) and TCX course
// files (Courses/Course/Track/Trackpoint), with or without namespace prefixes, through expat.
// Knows nothing about files. Any thread.
#pragma once

#include "core/result.hpp"
#include "storage/routes/route_document.hpp"

#include <string_view>

namespace pelmora::storage {

// On a syntax error: "XML parse error: {expat's text} at line L, column C". A document that is
// neither GPX nor TCX, or has no points, fails with the reason.
core::Result<RouteDocument> parse_route_xml(std::string_view xml);

}  // namespace pelmora::storage
