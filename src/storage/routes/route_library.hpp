// The route list: every route file (.gpx, .tcx, .fit) in the `routes` folders, read and made
// ready to ride, sorted by name; a file that cannot be read is skipped with its reason, which
// the list keeps for the page and the log. Any thread (it logs to
// "pelmora::storage::route_library"); the application builds it off the main thread.
#pragma once

#include "core/route/course.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::storage {

struct RouteEntry {
    std::filesystem::path path;
    std::shared_ptr<const core::Course> course;
};

struct SkippedRoute {
    std::filesystem::path path;
    std::string reason;
};

struct RouteList {
    std::vector<RouteEntry> routes;
    std::vector<SkippedRoute> skipped;
};

// The folders to scan, in order, as for workouts: working_dir/"routes"; with E the
// executable's folder: E/"routes", parent(E)/"share"/"torvel"/"routes",
// parent(parent(E))/"routes"; dev_dir when not empty; config_dir/"routes", created first.
// Only existing folders, each once.
std::vector<std::filesystem::path> route_directories(
    const std::filesystem::path& working_dir,
    const std::optional<std::filesystem::path>& executable, const std::filesystem::path& dev_dir,
    const std::filesystem::path& config_dir);

// The same for this process.
std::vector<std::filesystem::path> route_directories(const std::filesystem::path& config_dir);

// Reads the route files of `directories`; the first route of each file name wins.
RouteList load_routes_from(const std::vector<std::filesystem::path>& directories);

}  // namespace pelmora::storage
