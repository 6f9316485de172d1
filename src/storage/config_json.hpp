// The JSON forms of the configuration: the current layout of config.json, and the older
// layout read once to migrate it. Used by the configuration store; any thread.
#pragma once

#include "storage/config.hpp"
#include "storage/json_writer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage {

// The older layout. Every key may be absent or null.
struct LegacyConfig {
    std::optional<std::uint16_t> ftp;
    std::optional<float> weight_kg;
    std::optional<std::uint16_t> height_cm;
    std::optional<Sex> sex;
    std::optional<std::uint16_t> wheel_circumference_mm;
    std::optional<core::SavedDevice> saved_trainer;
    std::optional<core::SavedDevice> saved_hr;
    std::optional<bool> use_kmh;
    std::optional<bool> health_sync_enabled;
    std::optional<std::vector<RiderProfile>> profiles;
    std::optional<std::string> active_profile_id;
    std::optional<std::string> saved_trainer_id;
    std::optional<std::string> saved_hr_id;
};

json::Json to_json(const AppConfig& config);

// The text as the current layout (one JSON object, no repeated keys, required keys present).
// Nothing, with the reader's error text, otherwise. Not normalised.
std::optional<AppConfig> parse_app_config(std::string_view text, std::string* error = nullptr);
std::optional<LegacyConfig> parse_legacy_config(std::string_view text,
                                                std::string* error = nullptr);

// The configuration an older file stands for (not yet normalised).
AppConfig migrate_legacy(LegacyConfig legacy);

}  // namespace pelmora::storage
