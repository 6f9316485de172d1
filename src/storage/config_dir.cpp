/*
 * Works out which folder holds the rider's files and copies the older folder's files into it. The
 * ConfigLocation builders only put paths together; config_dir is where folders are made and files
 * copied. Copies skip targets that exist and leave the originals in place. File errors stay in
 * local error codes and are not reported to the caller.
 */
#include "storage/config_dir.hpp"
#include "storage/private_files.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace pelmora::storage {

namespace fs = std::filesystem;

namespace {

// Treats an empty variable as unset; an empty home would otherwise turn into the relative path
// .config.
std::optional<std::string> non_empty(const std::optional<std::string>& value) {
    if (value && !value->empty()) return value;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> passwd_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, so a fallback size is used.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry gives a return value of 0 and a null result, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    // pw_dir points into buf, so the text is copied out before buf is destroyed.
    return std::string(found->pw_dir);
}

namespace {

// Copies through a temporary file, so an interrupted copy never leaves a partial file that
// would count as migrated. Never overwrites.
void copy_if_absent(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // symlink_status looks at the link itself, so even a dangling link at the target counts as
    // present and is left alone.
    if (!fs::is_regular_file(from, ec) || fs::exists(fs::symlink_status(to, ec))) return;
    // Placed beside the target, so the rename stays within one folder: config.json goes through
    // config.json.tmp.
    const fs::path temp = fs::path(to).concat(".tmp");
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ec);
        return;
    }
    // Narrowed before the rename, while the file still has its temporary name.
    make_file_private(temp);
    fs::rename(temp, to, ec);
    if (ec) fs::remove(temp, ec);
}

void migrate_legacy_files(const fs::path& dir, const fs::path& legacy) {
    std::error_code ec;
    create_private_directories(dir, ec);
    copy_if_absent(legacy / kConfigFileName, dir / kConfigFileName);
    copy_if_absent(legacy / kRideHistoryFileName, dir / kRideHistoryFileName);

    const fs::path legacy_workouts = legacy / kWorkoutsDirName;
    if (!fs::is_directory(legacy_workouts, ec)) return;
    const fs::path workouts = dir / kWorkoutsDirName;
    create_private_directories(workouts, ec);
    // A failed open or increment sets ec and ends the loop; what was copied by then stays.
    for (fs::directory_iterator it(legacy_workouts, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        // Exactly "zwo": "b.ZWO" stays behind.
        if (entry.extension() != ".zwo") continue;
        copy_if_absent(entry, workouts / entry.filename());
    }
}

}  // namespace

ConfigLocation ConfigLocation::from_environment(const ConfigEnvironment& env) {
    std::optional<fs::path> home;
    if (auto value = non_empty(env.home)) {
        home = *value;
    } else if (auto pw = non_empty(env.passwd_home)) {
        home = *pw;
    }

    fs::path base;
    // Relative values are invalid by the XDG rules and ignored.
    if (auto xdg = non_empty(env.xdg_config_home); xdg && fs::path(*xdg).is_absolute()) {
        // For example /cfg gives /cfg/Torvel, while cfg with home /home/r is passed over and gives
        // /home/r/.config/Torvel.
        base = *xdg;
    } else if (home) {
        base = *home / ".config";
    } else {
        base = ".";
    }

    ConfigLocation location;
    location.dir = base / "Torvel";
    // Depends on the home alone, so setting XDG_CONFIG_HOME does not hide the older folder.
    location.legacy_dir = (home ? *home : fs::path(".")) / ".pelmora";
    return location;
}

ConfigLocation ConfigLocation::at(const fs::path& dir) {
    ConfigLocation location;
    location.dir = dir;
    location.legacy_dir = dir.parent_path() / ".pelmora";
    return location;
}

fs::path config_dir(const ConfigLocation& location) {
    std::error_code ec;
    const fs::path& dir = location.dir;
    const fs::path& legacy = location.legacy_dir;
    // Until a configuration has been saved in the new folder this runs on every call; files
    // already in the new folder are never overwritten.
    if (dir != legacy && fs::exists(legacy, ec) &&
        !fs::exists(fs::symlink_status(dir / kConfigFileName, ec))) {
        migrate_legacy_files(dir, legacy);
    }
    create_private_directories(dir, ec);
    return dir;
}

}  // namespace pelmora::storage
