/*
 * Turns config.json into an AppConfig and back, and holds the edits to its profile list. Loading
 * tries the current parser, then the legacy one, and passes either result through normalized, so
 * the active id names a profile from then on. The editing methods that take a location change the
 * value in memory first and then save. A failed save is only logged, so memory can be ahead of the
 * file.
 */
#include "storage/config.hpp"
#include "storage/private_files.hpp"

#include "core/logging.hpp"
#include "storage/atomic_file.hpp"
#include "storage/careful_save.hpp"
#include "storage/config_json.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace pelmora::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "pelmora::storage::config";

constexpr FileKind kConfigFile{kTarget, "config"};

// The deduced parameter serves const and mutable lists alike, so active_profile_mut gets an
// iterator it can write through. The search is linear, and with duplicate ids the first match
// wins.
auto find_profile(auto& profiles, std::string_view id) {
    return std::find_if(profiles.begin(), profiles.end(),
                        [id](const RiderProfile& p) { return p.id == id; });
}

// The active-profile accessors return references, and an empty list has nothing to refer to, so
// the program stops here.
[[noreturn]] void no_profiles() {
    std::fputs("at least one rider profile\n", stderr);
    std::abort();
}

}  // namespace

AppConfig AppConfig::defaults() {
    AppConfig config;
    config.profiles.push_back(RiderProfile::create("Rider"));
    config.active_profile_id = config.profiles.front().id;
    return config;
}

AppConfig AppConfig::load(const ConfigLocation& location) {
    // Loading is the start of a run: what an earlier version left readable by others is
    // narrowed before anything else is written.
    (void)narrow_private_folder(config_dir(location));
    const fs::path path = config_dir(location) / kConfigFileName;
    const FileRead read = read_text_file(path);
    // A missing file is the normal first run, so it gives defaults without a warning.
    if (read.status == ReadStatus::Missing) return defaults();
    if (read.status == ReadStatus::Failed) {
        logging::warn(kTarget, "Could not read config at {}", path.string());
        // Before the defaults take over, the rider's file is kept where the next save cannot
        // reach it.
        (void)keep_unusable_file(path, location.hooks, kConfigFile);
        return defaults();
    }
    // The order matters. The legacy reader asks for no key, so it could also accept a current file
    // and would drop its companion settings. An empty object shows the difference: it fails here
    // for want of wheel_circumference_mm, then loads as legacy with one default rider.
    if (auto config = parse_app_config(read.bytes)) return std::move(*config).normalized();
    if (auto legacy = parse_legacy_config(read.bytes)) {
        return migrate_legacy(std::move(*legacy)).normalized();
    }
    logging::warn(kTarget, "Could not parse config at {}", path.string());
    (void)keep_unusable_file(path, location.hooks, kConfigFile);
    return defaults();
}

void AppConfig::save(const ConfigLocation& location) const {
    const fs::path dir = config_dir(location);
    std::error_code ec;
    create_private_directories(dir, ec);
    if (ec) {
        logging::warn(kTarget, "Could not create config dir {}: {}", dir.string(), ec.message());
        return;
    }
    std::string bytes;
    try {
        // Serialized before the file is looked at, so a failure here neither copies nor replaces
        // anything.
        bytes = json::dump_pretty(to_json(*this));
    } catch (const std::exception& e) {
        logging::warn(kTarget, "Could not serialize config: {}", e.what());
        return;
    }
    const fs::path path = dir / kConfigFileName;
    const CarefulSave saved = save_keeping_unusable(
        path, location.hooks, kConfigFile,
        [](std::string_view text) { return parse_app_config(text) || parse_legacy_config(text); },
        [&bytes] { return bytes; });
    if (saved.outcome == SaveOutcome::WriteFailed) {
        logging::warn(kTarget, "Could not write config to {}: {}", path.string(), saved.error);
    }
}

AppConfig AppConfig::normalized() && {
    if (profiles.empty()) {
        profiles.push_back(RiderProfile::create("Rider"));
        active_profile_id = profiles.front().id;
    }
    // Repairs an id that matches nothing: profiles a and b with active id x end up with a active.
    if (find_profile(profiles, active_profile_id) == profiles.end()) {
        active_profile_id = profiles.front().id;
    }
    return std::move(*this);
}

std::string AppConfig::add_profile(const ConfigLocation& location, std::string name) {
    RiderProfile profile = RiderProfile::create(std::move(name));
    // Copied before the profile is moved into the list, since the moved-from id can no longer be
    // relied on.
    std::string id = profile.id;
    profiles.push_back(std::move(profile));
    active_profile_id = id;
    save(location);
    return id;
}

bool AppConfig::remove_profile(const ConfigLocation& location, std::string_view id) {
    if (profiles.size() < 2) return false;
    const auto it = find_profile(profiles, id);
    if (it == profiles.end()) return false;
    // Read before erase, which invalidates the iterator. With a, b, c and b active, removing b
    // activates a, while removing c leaves b active.
    const bool was_active = it->id == active_profile_id;
    profiles.erase(it);
    if (was_active) active_profile_id = profiles.front().id;
    save(location);
    return true;
}

bool AppConfig::switch_profile(const ConfigLocation& location, std::string_view id) {
    const auto it = find_profile(profiles, id);
    if (it == profiles.end()) return false;
    active_profile_id = it->id;
    save(location);
    return true;
}

// The reference points into the profiles vector, so adding or removing a profile can leave it
// dangling; fetch it again after such a change.
RiderProfile& AppConfig::active_profile_mut() {
    if (profiles.empty()) no_profiles();
    auto it = find_profile(profiles, active_profile_id);
    if (it == profiles.end()) {
        active_profile_id = profiles.front().id;
        it = profiles.begin();
    }
    return *it;
}

const RiderProfile& AppConfig::active_profile() const {
    if (profiles.empty()) no_profiles();
    const auto it = find_profile(profiles, active_profile_id);
    // Falls back to the first profile without repairing the id, as a const method cannot.
    return it == profiles.end() ? profiles.front() : *it;
}

}  // namespace pelmora::storage
