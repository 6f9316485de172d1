/*
 * Turns ride records into JSON objects and back. Reading goes through small functions that throw
 * json::ReadError at the first value they cannot accept, and ride_record_from_json turns that into
 * an empty result, so a record is read whole or not at all. Both directions use the same keys, and
 * a key added to one needs its counterpart in the other.
 */
#include "storage/ride_record_json.hpp"

#include "core/rfc3339.hpp"
#include "storage/json_reader.hpp"

namespace pelmora::storage {

using core::RideKind;
using json::Json;

namespace {

// The match is exact and case-sensitive: "workout" is refused.
RideKind kind_from_name(const std::string& name) {
    if (name == "FreeRide") return RideKind::FreeRide;
    if (name == "Workout") return RideKind::Workout;
    throw json::ReadError("unknown variant `" + name + "`, expected `FreeRide` or `Workout`");
}

// "Workout", or an object whose only key is the variant and whose value is null.
RideKind read_kind(const Json& value) {
    if (value.is_string()) return kind_from_name(value.get<std::string>());
    if (value.is_object()) {
        const Json& obj = json::object(value, "enum RideKind");
        // The size is tested first, so begin() is not dereferenced on an empty object. {"Workout":
        // null} passes and yields its key, while {} and {"Workout": 1} fall through to the error.
        if (obj.size() == 1 && obj.begin().value().is_null())
            return kind_from_name(obj.begin().key());
        throw json::ReadError("invalid type: map, expected a unit variant of enum RideKind");
    }
    throw json::ReadError("invalid type: expected enum RideKind");
}

core::LocalDateTime read_started_at(const Json& value) {
    const std::string text = json::to_string(value);
    if (auto at = core::parse_rfc3339(text)) return *at;
    throw json::ReadError("input contains invalid characters: `" + text +
                          "` is not an RFC 3339 date-time");
}

core::RideRecord read_ride_record(const Json& value) {
    const Json& obj = json::object(value, "struct RideRecord");
    core::RideRecord record;
    record.id = json::to_string(json::required(obj, "id"));
    // An empty profile_id marks a ride without an owner, which load_ride_history then gives to the
    // active profile. That is why a missing owner is no error here.
    record.profile_id = json::defaulted_field(obj, "profile_id", json::to_string, std::string{});
    record.profile_name =
        json::defaulted_field(obj, "profile_name", json::to_string, std::string{});
    record.profile_avatar_id =
        json::defaulted_field(obj, "profile_avatar_id", json::to_u8, std::uint8_t{0});
    // From here to the energy the keys are required: a single missing one rejects the whole
    // record, and parse_history counts it as skipped.
    record.started_at = read_started_at(json::required(obj, "started_at"));
    record.title = json::to_string(json::required(obj, "title"));
    record.kind = read_kind(json::required(obj, "kind"));
    record.duration_secs = json::to_u64(json::required(obj, "duration_secs"));
    record.distance_km = json::to_f32(json::required(obj, "distance_km"));
    record.elevation_m = json::to_f32(json::required(obj, "elevation_m"));
    record.avg_power_w = json::to_u16(json::required(obj, "avg_power_w"));
    record.max_power_w = json::to_u16(json::required(obj, "max_power_w"));
    record.avg_hr_bpm = json::to_u16(json::required(obj, "avg_hr_bpm"));
    record.max_hr_bpm = json::to_u16(json::required(obj, "max_hr_bpm"));
    record.avg_cadence_rpm = json::to_u16(json::required(obj, "avg_cadence_rpm"));
    record.calories_kcal = json::to_u32(json::required(obj, "calories_kcal"));
    record.energy_kj = json::to_u32(json::required(obj, "energy_kj"));
    // Left empty, this makes ride_file_of work the name out from the start and title.
    record.ride_file = json::defaulted_field(obj, "ride_file", json::to_string, std::string{});
    return record;
}

}  // namespace

Json to_json(const core::RideRecord& record) {
    Json out = Json::object();
    out["id"] = record.id;
    out["profile_id"] = record.profile_id;
    out["profile_name"] = record.profile_name;
    out["profile_avatar_id"] = record.profile_avatar_id;
    out["started_at"] = core::format_rfc3339(record.started_at);
    out["title"] = record.title;
    // The name has to be one that kind_from_name accepts, or the record could not be read back.
    out["kind"] = core::ride_kind_name(record.kind);
    out["duration_secs"] = record.duration_secs;
    out["distance_km"] = record.distance_km;
    out["elevation_m"] = record.elevation_m;
    out["avg_power_w"] = record.avg_power_w;
    out["max_power_w"] = record.max_power_w;
    out["avg_hr_bpm"] = record.avg_hr_bpm;
    out["max_hr_bpm"] = record.max_hr_bpm;
    out["avg_cadence_rpm"] = record.avg_cadence_rpm;
    out["calories_kcal"] = record.calories_kcal;
    out["energy_kj"] = record.energy_kj;
    // Only once written: the history of a ride without a file keeps the older form.
    if (!record.ride_file.empty()) out["ride_file"] = record.ride_file;
    return out;
}

// `error` is written only on failure and may be null, as when parse_history needs no more than a
// count. Exceptions other than json::ReadError pass through to the caller.
std::optional<core::RideRecord> ride_record_from_json(const Json& value, std::string* error) {
    try {
        return read_ride_record(value);
    } catch (const json::ReadError& e) {
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace pelmora::storage
