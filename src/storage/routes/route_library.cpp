/*
 * Collects the routes of several folders into one sorted list. route_directories builds the
 * candidate folders in order of precedence and drops those that do not exist or repeat;
 * load_routes_from then reads them in that same order. The order matters, because a file name met
 * in an earlier folder hides the same name in later ones. A file that fails to load lands in the
 * skipped list and does not stop the rest.
 */
#include "storage/routes/route_library.hpp"

#include "core/logging.hpp"
#include "storage/private_files.hpp"
#include "storage/routes/route_file.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#ifndef TORVEL_DEV_ROUTES_DIR
#define TORVEL_DEV_ROUTES_DIR ""
#endif

namespace pelmora::storage {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kLogTarget = "pelmora::storage::route_library";
// A folder with more files than this is not a route collection; the rest is left unread.
constexpr std::size_t kMaxFilesPerFolder = 10000;

// The root folder is its own parent, so that case gives nothing, as does a bare file name.
std::optional<fs::path> parent_dir(const fs::path& p) {
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    return p.parent_path();
}

// Reads the link Linux keeps to the running program. On an error the result is empty, and
// route_directories leaves out the folders based on the executable.
std::optional<fs::path> this_executable() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe;
}

}  // namespace

std::vector<fs::path> route_directories(const fs::path& working_dir,
                                        const std::optional<fs::path>& executable,
                                        const fs::path& dev_dir, const fs::path& config_dir) {
    std::vector<fs::path> candidates;
    candidates.push_back(working_dir / "routes");
    if (executable) {
        if (auto exe_dir = parent_dir(*executable)) {
            candidates.push_back(*exe_dir / "routes");
            if (auto up = parent_dir(*exe_dir)) {
                // An installed program: <prefix>/bin/torvel with its routes in <prefix>/share.
                candidates.push_back(*up / "share" / "torvel" / "routes");
                // For /opt/x/build/bin/torvel the three steps give /opt/x/build/bin/routes,
                // /opt/x/build/share/torvel/routes and /opt/x/routes.
                if (auto top = parent_dir(*up)) candidates.push_back(*top / "routes");
            }
        }
    }
    if (!dev_dir.empty()) candidates.push_back(dev_dir);
    if (!config_dir.empty()) {
        auto user_dir = config_dir / "routes";
        // A failed creation is not reported: if the folder is not there afterwards, the
        // is_directory check below drops it.
        std::error_code ignored;
        create_private_directories(user_dir, ignored);
        candidates.push_back(std::move(user_dir));
    }
    std::vector<fs::path> dirs;
    for (auto& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_directory(candidate, ec)) continue;
        // Paths are compared as written, without resolving links. A folder listed under two
        // spellings stays twice, but the file name check in load_routes_from keeps its routes from
        // doubling.
        if (std::find(dirs.begin(), dirs.end(), candidate) != dirs.end()) continue;
        dirs.push_back(std::move(candidate));
    }
    return dirs;
}

std::vector<fs::path> route_directories(const fs::path& config_dir) {
    // The empty working folder makes the first candidate the relative path "routes", which the
    // system resolves against the process's current folder.
    return route_directories(fs::path(), this_executable(), fs::path(TORVEL_DEV_ROUTES_DIR),
                             config_dir);
}

RouteList load_routes_from(const std::vector<fs::path>& directories) {
    RouteList list;
    std::set<std::string> seen;
    for (const auto& dir : directories) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // The limit counts route files only, since other names are not added to the list.
            if (files.size() >= kMaxFilesPerFolder) break;
            const auto name = it->path().filename().string();
            if (is_route_file_name(name)) files.push_back(it->path());
        }
        // Directory iteration has no fixed order; sorting makes the load order the same on each
        // run.
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            // The name is claimed before the file is read, so a file that then fails still keeps
            // later files of that name out.
            if (!seen.insert(path.filename().string()).second) continue;
            auto route = read_route_file(path);
            if (!route) {
                logging::warn(kLogTarget, "Skipped route {}", route.error());
                list.skipped.push_back({path, route.error()});
                continue;
            }
            if (!route->has_elevation)
                logging::info(kLogTarget, "Route {} has no elevation and rides flat",
                              path.string());
            list.routes.push_back({path, core::make_course(std::move(route).value())});
        }
    }
    // The stable sort keeps routes with equal names in folder order, then path order.
    std::stable_sort(list.routes.begin(), list.routes.end(), [](const auto& a, const auto& b) {
        return a.course->route.name < b.course->route.name;
    });
    return list;
}

}  // namespace pelmora::storage
