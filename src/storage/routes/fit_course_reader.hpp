// Reader of FIT course files: file_id of type course, then records with position_lat and
// position_long in semicircles, altitude or enhanced_altitude, and optional distance. Built on
// our FIT reader; knows nothing about files. Any thread.
#pragma once

#include "core/result.hpp"
#include "storage/routes/route_document.hpp"

#include <string_view>

namespace pelmora::storage {

core::Result<RouteDocument> read_fit_course(std::string_view bytes);

}  // namespace pelmora::storage
