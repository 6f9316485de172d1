// Where the configuration, the ride history and the rider's workouts live, and the one-time
// move of them from the older hidden folder. Main thread (file work is synchronous).
#pragma once

#include "core/clock.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelmora::storage {

// The environment the folder is derived from; tests pass their own.
struct ConfigEnvironment {
    std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
    std::optional<std::string> home;             // $HOME
    std::optional<std::string> passwd_home;      // the password database's home of this user
};

// This user's home folder from the password database.
std::optional<std::string> passwd_home();

// Seams for the file writes of the storage code; tests use them to simulate a crash.
struct StorageHooks {
    // Called after a replacement file is fully written and flushed, before it takes the
    // old file's place. Returning false stops right there, as a crash would.
    std::function<bool(const std::filesystem::path& temp)> before_replace;
    // The clock that stamps the copies kept of unreadable files.
    core::WallNow now = core::system_wall_now();
};

struct ConfigLocation {
    std::filesystem::path dir;         // .../Torvel
    std::filesystem::path legacy_dir;  // <home>/.pelmora, the older layout
    StorageHooks hooks;

    // $XDG_CONFIG_HOME/Torvel (absolute values only), else <home>/.config/Torvel, with home
    // taken from $HOME when set and not empty, else from the password database, else
    // ./Torvel when there is no home at all.
    static ConfigLocation from_environment(const ConfigEnvironment& env);
    // A location rooted in one folder (legacy folder beside it, named ".pelmora").
    static ConfigLocation at(const std::filesystem::path& dir);
};

// Returns the configuration folder, first moving config.json, ride_history.json and the
// *.zwo workouts over from the legacy folder while the new folder has no config.json, then
// creating the folder. Never fails: errors surface later as read or write failures.
std::filesystem::path config_dir(const ConfigLocation& location);

inline constexpr const char* kConfigFileName = "config.json";
inline constexpr const char* kRideHistoryFileName = "ride_history.json";
inline constexpr const char* kWorkoutsDirName = "workouts";

}  // namespace pelmora::storage
