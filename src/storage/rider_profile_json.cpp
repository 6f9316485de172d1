/*
 * Converts rider profiles, their account links and remembered devices to JSON and back. The
 * writers build one object per value, and nested values become objects inside it. The readers
 * throw json::ReadError, which travels up through nested readers, so one bad field rejects the
 * whole profile; rider_profile_from_json turns that into an empty result for callers that do not
 * want exceptions.
 */
#include "storage/rider_profile_json.hpp"

#include "storage/json_reader.hpp"

namespace pelmora::storage {

using json::Json;

Json to_json(Sex sex) {
    return std::string(sex_name(sex));
}

Json to_json(const RiderProfile& profile) {
    Json out = Json::object();
    out["id"] = profile.id;
    out["name"] = profile.name;
    out["avatar_id"] = profile.avatar_id;
    out["ftp"] = profile.ftp;
    out["weight_kg"] = profile.weight_kg;
    out["height_cm"] = profile.height_cm;
    out["sex"] = to_json(profile.sex);
    // These two keys are written even when the value is absent, unlike the optional ones below.
    // Both branches are wrapped in Json because the conditional needs one common type.
    out["birth_year"] = profile.birth_year ? Json(*profile.birth_year) : Json(nullptr);
    out["max_hr_bpm"] = profile.max_hr_bpm ? Json(*profile.max_hr_bpm) : Json(nullptr);
    // Left out while absent, so the CP keeps following the FTP.
    if (profile.cp_watts) out["cp_watts"] = *profile.cp_watts;
    if (profile.w_prime_joules) out["w_prime_joules"] = *profile.w_prime_joules;
    if (profile.bike_weight_kg) out["bike_weight_kg"] = *profile.bike_weight_kg;
    // Presence is what counts, not `connected`: a disconnected account is still written, so its
    // auto_upload choice survives a restart.
    if (profile.intervals) {
        Json link = Json::object();
        link["connected"] = profile.intervals->connected;
        link["auto_upload"] = profile.intervals->auto_upload;
        link["athlete_name"] = profile.intervals->athlete_name;
        link["key_refused"] = profile.intervals->key_refused;
        out["intervals"] = std::move(link);
    }
    if (profile.strava) {
        Json link = Json::object();
        link["connected"] = profile.strava->connected;
        link["auto_upload"] = profile.strava->auto_upload;
        link["athlete_name"] = profile.strava->athlete_name;
        // Written even when empty, since an empty id has its own meaning: the build's application
        // is used.
        link["client_id"] = profile.strava->client_id;
        link["reconnect"] = profile.strava->reconnect;
        out["strava"] = std::move(link);
    }
    return out;
}

Json to_json(const core::SavedDevice& device) {
    Json out = Json::object();
    out["id"] = device.id;
    out["name"] = device.name;
    return out;
}

Sex read_sex(const Json& value) {
    if (!value.is_string()) {
        throw json::ReadError("invalid type: expected one of `male`, `female`, `other`");
    }
    // get_ref borrows the text without copying it and needs a value already known to be a string,
    // hence the check above.
    const auto& text = value.get_ref<const std::string&>();
    if (const auto sex = sex_from_name(text)) return *sex;
    throw json::ReadError("unknown variant `" + text +
                          "`, expected one of `male`, `female`, `other`");
}

// The fallbacks repeat the struct's own initial values, so {"connected": true} gives a connected
// account with uploads on, no name and no refused key. Change a default in both places.
IntervalsAccount read_intervals_account(const Json& value) {
    const Json& obj = json::object(value, "struct IntervalsAccount");
    IntervalsAccount link;
    link.connected = json::defaulted_field(obj, "connected", json::to_bool, false);
    link.auto_upload = json::defaulted_field(obj, "auto_upload", json::to_bool, true);
    link.athlete_name = json::defaulted_field(obj, "athlete_name", json::to_string, std::string());
    link.key_refused = json::defaulted_field(obj, "key_refused", json::to_bool, false);
    return link;
}

// An empty object reads as a default StravaAccount; a value that is not an object at all is left
// to json::object to judge.
StravaAccount read_strava_account(const Json& value) {
    const Json& obj = json::object(value, "struct StravaAccount");
    StravaAccount link;
    link.connected = json::defaulted_field(obj, "connected", json::to_bool, false);
    link.auto_upload = json::defaulted_field(obj, "auto_upload", json::to_bool, true);
    link.athlete_name = json::defaulted_field(obj, "athlete_name", json::to_string, std::string());
    link.client_id = json::defaulted_field(obj, "client_id", json::to_string, std::string());
    link.reconnect = json::defaulted_field(obj, "reconnect", json::to_bool, false);
    return link;
}

// Only id, name, ftp and weight_kg are required; the other keys have a default or stay absent.
// Numbers are not checked against a rider's plausible range here: effective_max_hr_bpm, for one,
// clamps when the value is used.
RiderProfile read_rider_profile(const Json& value) {
    const Json& obj = json::object(value, "struct RiderProfile");
    RiderProfile profile;
    profile.id = json::to_string(json::required(obj, "id"));
    profile.name = json::to_string(json::required(obj, "name"));
    profile.avatar_id = json::defaulted_field(obj, "avatar_id", json::to_u8, std::uint8_t{0});
    profile.ftp = json::to_u16(json::required(obj, "ftp"));
    profile.weight_kg = json::to_f32(json::required(obj, "weight_kg"));
    // The same 175 as the member's initial value in RiderProfile; the two belong together.
    profile.height_cm = json::defaulted_field(obj, "height_cm", json::to_u16, std::uint16_t{175});
    profile.sex = json::defaulted_field(obj, "sex", read_sex, Sex::Male);
    profile.birth_year = json::optional_field(obj, "birth_year", json::to_u16);
    profile.max_hr_bpm = json::optional_field(obj, "max_hr_bpm", json::to_u16);
    // An absent value stays absent instead of being filled from the FTP. critical_power() supplies
    // the fallback on use; filling it in here would make the next save write it out and stop CP
    // from following later FTP changes.
    profile.cp_watts = json::optional_field(obj, "cp_watts", json::to_u16);
    profile.w_prime_joules = json::optional_field(obj, "w_prime_joules", json::to_u32);
    profile.bike_weight_kg = json::optional_field(obj, "bike_weight_kg", json::to_f32);
    // The nested reader runs for a stored account, and an error inside it rejects the entire
    // profile.
    profile.intervals = json::optional_field(obj, "intervals", read_intervals_account);
    profile.strava = json::optional_field(obj, "strava", read_strava_account);
    return profile;
}

// Both keys are required, and the error is thrown to the calling reader, as there is no
// non-throwing form for devices.
core::SavedDevice read_saved_device(const Json& value) {
    const Json& obj = json::object(value, "struct core::SavedDevice");
    core::SavedDevice device;
    device.id = json::to_string(json::required(obj, "id"));
    device.name = json::to_string(json::required(obj, "name"));
    return device;
}

// `error` may be null and is left untouched on success.
std::optional<RiderProfile> rider_profile_from_json(const Json& value, std::string* error) {
    try {
        return read_rider_profile(value);
    } catch (const json::ReadError& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace pelmora::storage
