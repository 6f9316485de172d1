/*
 * Converts the configuration between AppConfig and JSON, and lifts the legacy layout into the
 * current one. Text enters through parse_with, which parses the JSON and runs one of two readers
 * over it. The readers signal a bad value by throwing json::ReadError from whatever depth they are
 * at, and parse_with turns that into an empty result with a message. A legacy result still has
 * gaps, which migrate_legacy fills. Keys and defaults in the readers must stay in step with
 * to_json, or saved settings would not come back.
 */
#include "storage/config_json.hpp"

#include "storage/json_reader.hpp"
#include "storage/rider_profile_json.hpp"

#include <algorithm>
#include <utility>

namespace pelmora::storage {

using json::Json;

namespace {

// The key of each role's saved device, as config.json has always named them.
const char* saved_device_key(core::DeviceRole role) {
    // There is no default label, so a compiler that checks enum switches can point out a role
    // added later. Reading and writing both take the key from here, which keeps the two in
    // agreement.
    switch (role) {
        case core::DeviceRole::Trainer:
            return "saved_trainer";
        case core::DeviceRole::HeartRate:
            return "saved_hr";
        case core::DeviceRole::PowerMeter:
            return "saved_power_meter";
        case core::DeviceRole::CadenceSensor:
            break;
    }
    return "saved_cadence_sensor";
}

std::vector<RiderProfile> read_profiles(const Json& value) {
    if (!value.is_array()) throw json::ReadError("invalid type: expected a sequence");
    std::vector<RiderProfile> profiles;
    profiles.reserve(value.size());
    // A ReadError from one profile leaves the loop, so a single bad entry rejects the whole
    // document, not just that rider.
    for (const Json& item : value) profiles.push_back(read_rider_profile(item));
    return profiles;
}

// Addresses the rider allowed to use the companion; each kept once.
std::vector<std::string> read_addresses(const Json& value) {
    if (!value.is_array()) throw json::ReadError("invalid type: expected a sequence");
    std::vector<std::string> addresses;
    for (const Json& item : value) {
        auto address = json::to_string(item);
        // Keeps the first appearance and its order: a, b, a is read as a, b.
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(std::move(address));
    }
    return addresses;
}

// Only wheel_circumference_mm and use_kmh are required. These two are what makes a document fail
// as the current layout and fall to the legacy reader. A key added to the layout later needs a
// default here, or files saved before it would stop loading.
AppConfig read_app_config(const Json& value) {
    const Json& obj = json::object(value, "struct AppConfig");
    AppConfig config;
    // An absent list or active id is let through as empty; AppConfig::load repairs both through
    // normalized.
    config.profiles =
        json::defaulted_field(obj, "profiles", read_profiles, std::vector<RiderProfile>{});
    config.active_profile_id =
        json::defaulted_field(obj, "active_profile_id", json::to_string, std::string{});
    config.wheel_circumference_mm = json::to_u16(json::required(obj, "wheel_circumference_mm"));
    for (const core::DeviceRole role : core::kDeviceRoles) {
        config.saved_devices[role] =
            json::optional_field(obj, saved_device_key(role), read_saved_device);
    }
    // Absent in files written before these roles: no saved device.
    config.use_kmh = json::to_bool(json::required(obj, "use_kmh"));
    config.health_sync_enabled =
        json::defaulted_field(obj, "health_sync_enabled", json::to_bool, true);
    config.companion_enabled = json::defaulted_field(obj, "companion_enabled", json::to_bool, true);
    config.companion_paired_addresses = json::defaulted_field(
        obj, "companion_paired_addresses", read_addresses, std::vector<std::string>{});
    config.companion_link_token =
        json::defaulted_field(obj, "companion_link_token", json::to_string, std::string{});
    if (auto pct = json::optional_field(obj, "route_difficulty_pct", json::to_u8)) {
        // Clamped to the top of the range: 150 becomes 100 and 40 stays 40. An absent key leaves
        // the optional empty, so saving again does not add it.
        config.route_difficulty_pct = std::min<std::uint8_t>(*pct, 100);
    }
    config.coach_sound = json::defaulted_field(obj, "coach_sound", json::to_bool, true);
    return config;
}

// Every key is optional, so the result records what the file held and leaves the choice of
// defaults to migrate_legacy. The document must still be an object.
LegacyConfig read_legacy_config(const Json& value) {
    const Json& obj = json::object(value, "struct LegacyConfig");
    LegacyConfig legacy;
    legacy.ftp = json::optional_field(obj, "ftp", json::to_u16);
    legacy.weight_kg = json::optional_field(obj, "weight_kg", json::to_f32);
    legacy.height_cm = json::optional_field(obj, "height_cm", json::to_u16);
    legacy.sex = json::optional_field(obj, "sex", read_sex);
    legacy.wheel_circumference_mm =
        json::optional_field(obj, "wheel_circumference_mm", json::to_u16);
    legacy.saved_trainer = json::optional_field(obj, "saved_trainer", read_saved_device);
    legacy.saved_hr = json::optional_field(obj, "saved_hr", read_saved_device);
    legacy.use_kmh = json::optional_field(obj, "use_kmh", json::to_bool);
    legacy.health_sync_enabled = json::optional_field(obj, "health_sync_enabled", json::to_bool);
    legacy.profiles = json::optional_field(obj, "profiles", read_profiles);
    legacy.active_profile_id = json::optional_field(obj, "active_profile_id", json::to_string);
    legacy.saved_trainer_id = json::optional_field(obj, "saved_trainer_id", json::to_string);
    legacy.saved_hr_id = json::optional_field(obj, "saved_hr_id", json::to_string);
    return legacy;
}

// Shared by both layouts. The error text may be null when the caller wants only a yes or no, as
// AppConfig::save does, and it is left untouched on success. Exceptions other than ReadError pass
// through to the caller.
template <class T, class Read>
std::optional<T> parse_with(std::string_view text, std::string* error, Read read) {
    std::string parse_error;
    const auto value = json::parse(text, &parse_error);
    if (!value) {
        if (error != nullptr) *error = parse_error;
        return std::nullopt;
    }
    try {
        return read(*value);
    } catch (const json::ReadError& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

// An unset device is written as null, so each role's key is present in the file.
Json device_or_null(const std::optional<core::SavedDevice>& device) {
    return device ? to_json(*device) : Json(nullptr);
}

// A full device record wins over a bare id. With only the id x, the result is a device with that
// id and an empty second field; with neither, there is no device.
std::optional<core::SavedDevice> device_from_id(std::optional<core::SavedDevice> device,
                                                std::optional<std::string> id) {
    if (device) return device;
    if (id) return core::SavedDevice{std::move(*id), ""};
    return std::nullopt;
}

}  // namespace

// Keys are added in the order of the AppConfig fields, so a new field belongs at the same place in
// both.
Json to_json(const AppConfig& config) {
    Json out = Json::object();
    Json profiles = Json::array();
    for (const RiderProfile& profile : config.profiles) profiles.push_back(to_json(profile));
    out["profiles"] = std::move(profiles);
    out["active_profile_id"] = config.active_profile_id;
    out["wheel_circumference_mm"] = config.wheel_circumference_mm;
    for (const core::DeviceRole role : core::kDeviceRoles) {
        out[saved_device_key(role)] = device_or_null(config.saved_devices[role]);
    }
    out["use_kmh"] = config.use_kmh;
    out["health_sync_enabled"] = config.health_sync_enabled;
    out["companion_enabled"] = config.companion_enabled;
    out["companion_paired_addresses"] = config.companion_paired_addresses;
    out["companion_link_token"] = config.companion_link_token;
    // Tests presence, not value: 0 is written as 0, because leaving it out would be read as 100 %.
    if (config.route_difficulty_pct) out["route_difficulty_pct"] = *config.route_difficulty_pct;
    // Left out when on, which the reader's default of true restores.
    if (!config.coach_sound) out["coach_sound"] = false;
    return out;
}

std::optional<AppConfig> parse_app_config(std::string_view text, std::string* error) {
    return parse_with<AppConfig>(text, error, read_app_config);
}

std::optional<LegacyConfig> parse_legacy_config(std::string_view text, std::string* error) {
    return parse_with<LegacyConfig>(text, error, read_legacy_config);
}

AppConfig migrate_legacy(LegacyConfig legacy) {
    AppConfig config;
    // When the file has profiles, its top-level ftp, weight, height and sex are ignored. An empty
    // list counts as none and takes the other branch.
    if (legacy.profiles && !legacy.profiles->empty()) {
        config.profiles = std::move(*legacy.profiles);
        // The presence test comes first, as the search dereferences the id. With profiles a and b,
        // an active id of b is kept, while x or no id gives a.
        const bool known =
            legacy.active_profile_id &&
            std::any_of(config.profiles.begin(), config.profiles.end(),
                        [&](const RiderProfile& p) { return p.id == *legacy.active_profile_id; });
        config.active_profile_id = known ? *legacy.active_profile_id : config.profiles.front().id;
    } else {
        RiderProfile rider = RiderProfile::create("Rider");
        // Gaps are filled one by one: a file with only ftp 250 gives a rider with 250, 75 kg, 175
        // cm and Male.
        rider.ftp = legacy.ftp.value_or(200);
        rider.weight_kg = legacy.weight_kg.value_or(75.0f);
        rider.height_cm = legacy.height_cm.value_or(175);
        rider.sex = legacy.sex.value_or(Sex::Male);
        // Taken before the move below, which may empty the rider's id.
        config.active_profile_id = rider.id;
        config.profiles.push_back(std::move(rider));
    }
    // The same fallbacks as the AppConfig field defaults; change them together.
    config.wheel_circumference_mm = legacy.wheel_circumference_mm.value_or(2096);
    config.use_kmh = legacy.use_kmh.value_or(true);
    config.health_sync_enabled = legacy.health_sync_enabled.value_or(true);
    config.companion_enabled = true;
    // The legacy layout knows only a trainer and a heart rate device, so the other roles keep the
    // state a new AppConfig gives them.
    config.saved_devices[core::DeviceRole::Trainer] =
        device_from_id(std::move(legacy.saved_trainer), std::move(legacy.saved_trainer_id));
    config.saved_devices[core::DeviceRole::HeartRate] =
        device_from_id(std::move(legacy.saved_hr), std::move(legacy.saved_hr_id));
    return config;
}

}  // namespace pelmora::storage
