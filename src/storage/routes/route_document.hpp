// What a route file holds before it becomes a route: its name, if it gives one, and its
// points as written. Shared by the GPX/TCX and FIT course readers.
#pragma once

#include "core/route/route.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::storage {

// More points than a 1000-km route at one every metre is not a route file.
inline constexpr std::size_t kMaxRoutePoints = 1000000;
// Route files are read whole; the same bound as workout files.
inline constexpr std::size_t kMaxRouteFileBytes = 16 * 1024 * 1024;

struct RouteDocument {
    std::optional<std::string> name;
    std::vector<core::RawRoutePoint> points;
};

}  // namespace pelmora::storage
