// One route file read whole: its format from its extension (.gpx, .tcx, .fit), its points made
// into a route named as the file names it (else after the file). Any thread.
#pragma once

#include "core/result.hpp"
#include "core/route/route.hpp"

#include <filesystem>
#include <string_view>

namespace pelmora::storage {

// Whether the name ends in .gpx, .tcx or .fit (any case).
bool is_route_file_name(std::string_view name);

// The route, or why not: "Failed to read {path}: {reason}", an XML or FIT error, or a limit.
core::Result<core::Route> read_route_file(const std::filesystem::path& path);

// The same from bytes already read, the format named by `file_name`.
core::Result<core::Route> parse_route(std::string_view bytes, std::string_view file_name);

}  // namespace pelmora::storage
