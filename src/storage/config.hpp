// The persisted configuration: rider profiles and the active one, the two remembered
// devices and a few switches, kept in config.json. A plain value owned by the application
// state and used only on the main thread. Loading never fails (it falls back to defaults);
// saving never fails towards the caller (problems are logged).
#pragma once

#include "core/saved_device.hpp"
#include "storage/config_dir.hpp"
#include "storage/rider_profile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage {

// Field order is the key order of config.json.
struct AppConfig {
    std::vector<RiderProfile> profiles;
    std::string active_profile_id;
    std::uint16_t wheel_circumference_mm = 2096;
    // Kept under "saved_trainer", "saved_hr", "saved_power_meter", "saved_cadence_sensor".
    core::SavedDevices saved_devices;
    bool use_kmh = true;
    bool health_sync_enabled = true;
    bool companion_enabled = true;
    // Addresses the rider allowed to see and control rides from the companion.
    std::vector<std::string> companion_paired_addresses;
    // The secret of the companion page's link (32 hex digits); a phone that opens the link
    // is paired without asking. Empty until the companion first runs.
    std::string companion_link_token;
    // A route's trainer difficulty, 0–100 %; absent (and not written) means 100 %.
    std::optional<std::uint8_t> route_difficulty_pct;
    // The coach's sounds: the countdown into each workout step and a cue's chime. Written
    // only when off, so files that never had it keep their shape.
    bool coach_sound = true;

    // One profile "Rider", active; everything else at its default.
    static AppConfig defaults();

    // The current layout, else the legacy layout migrated, else the defaults. Never writes
    // config.json; an existing file that cannot be used is copied aside first.
    // Also narrows the folder to owner-only (see private_files.hpp).
    static AppConfig load(const ConfigLocation& location);

    // Writes config.json atomically; failures are logged as warnings. A config.json that
    // cannot be used is replaced only once a copy of it is kept; until then the save is
    // refused with a warning.
    void save(const ConfigLocation& location) const;

    // At least one profile, and active_profile_id naming one of them.
    AppConfig normalized() &&;

    // Appends a new profile, makes it active, saves; returns its id.
    std::string add_profile(const ConfigLocation& location, std::string name);
    // False (and nothing changes) for the last profile or an unknown id; otherwise removes
    // it, activates the first remaining one if it was active, and saves.
    bool remove_profile(const ConfigLocation& location, std::string_view id);
    // False for an unknown id; otherwise activates it and saves.
    bool switch_profile(const ConfigLocation& location, std::string_view id);

    // The active profile for editing (repairs a dangling active id first, without saving).
    // The caller saves after editing.
    RiderProfile& active_profile_mut();
    // The profile named by active_profile_id, else the first one.
    const RiderProfile& active_profile() const;

    bool operator==(const AppConfig&) const = default;
};

}  // namespace pelmora::storage
