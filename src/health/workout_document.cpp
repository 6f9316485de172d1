/*
 * Decodes the workout document into a `WorkoutPayload`, checking each member's presence and type
 * as it goes. The small readers throw `DecodeError`, which `decode_workout_payload` catches, so
 * the first bad member in reading order decides the message. Timestamps stay as text in the
 * payload; `parse_workout_times` turns them into time points as a separate step, so a decoded
 * payload can still hold unusable times.
 */
#include "health/workout_document.hpp"

#include "core/rfc3339.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace pelmora::health {
namespace {

using Json = nlohmann::json;

struct DecodeError {
    std::string message;
};

// Returns a reference into `obj`, valid only while the document lives. A null member counts as
// present and is then refused by the type checks of the callers.
const Json& member(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) throw DecodeError{std::string("missing member `") + key + "`"};
    return *it;
}

std::string text(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    if (!v.is_string()) throw DecodeError{std::string("member `") + key + "` is not a string"};
    return v.get<std::string>();
}

// Takes an integer that fits `T`. For a 16-bit member, 65535 passes, while 65536, -5 and 250.0 all
// give "is not an integer from 0 to 65535".
template <class T>
T whole(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    const auto out_of_range = [&] {
        return DecodeError{std::string("member `") + key + "` is not an integer from 0 to " +
                           std::to_string(std::numeric_limits<T>::max())};
    };
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > std::numeric_limits<T>::max()) throw out_of_range();
        return static_cast<T>(n);
    }
    // The parser stores a number as signed only when it has a minus sign, so of parsed text just
    // -0 passes here, as 0.
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n >= 0) return static_cast<T>(n);
    }
    throw out_of_range();
}

// Whole numbers are accepted and widened to double.
double number(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    if (!v.is_number()) throw DecodeError{std::string("member `") + key + "` is not a number"};
    return v.get<double>();
}

bool flag(const Json& obj, const char* key) {
    const Json& v = member(obj, key);
    if (!v.is_boolean()) throw DecodeError{std::string("member `") + key + "` is not a boolean"};
    return v.get<bool>();
}

// An internet date-time, taken only when its fractional seconds are present (or absent) as
// asked.
std::optional<std::chrono::system_clock::time_point> internet_date_time(std::string_view s,
                                                                        bool with_fraction) {
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters; a fraction starts right after it.
    if (s.size() < 20) return std::nullopt;
    // The size check above makes index 19 valid. A time ending in 10:00:00.250Z has its point
    // there; one ending in 10:00:00Z has the Z.
    if ((s[19] == '.') != with_fraction) return std::nullopt;
    const auto at = core::parse_rfc3339(s);
    if (!at) return std::nullopt;
    // Digits finer than the system clock's tick are dropped.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(at->instant);
}

}  // namespace

core::Result<WorkoutPayload> decode_workout_payload(std::string_view json) {
    Json doc;
    try {
        doc = Json::parse(json);
    } catch (const Json::exception& e) {  // syntax errors and numbers out of range
        return core::Failure{e.what()};
    }
    if (!doc.is_object()) return core::Failure{"the document is not a JSON object"};
    try {
        WorkoutPayload p;
        p.start_iso = text(doc, "start_iso");
        p.end_iso = text(doc, "end_iso");
        p.duration_secs = whole<std::uint64_t>(doc, "duration_secs");
        p.distance_m = number(doc, "distance_m");
        p.calories_kcal = whole<std::uint32_t>(doc, "calories_kcal");
        p.avg_power_w = whole<std::uint16_t>(doc, "avg_power_w");
        p.max_power_w = whole<std::uint16_t>(doc, "max_power_w");
        p.avg_hr_bpm = whole<std::uint16_t>(doc, "avg_hr_bpm");
        p.max_hr_bpm = whole<std::uint16_t>(doc, "max_hr_bpm");
        p.title = text(doc, "title");
        p.indoor = flag(doc, "indoor");
        // Null is treated like an absent member, but a value of another type still fails in
        // `text`.
        if (const auto it = doc.find("ride_id"); it != doc.end() && !it->is_null()) {
            p.ride_id = text(doc, "ride_id");
        }
        return p;
    } catch (const DecodeError& e) {
        return core::Failure{e.message};
    }
}

std::optional<WorkoutTimes> parse_workout_times(std::string_view start_iso,
                                                std::string_view end_iso) {
    // Each pass asks the same form of both stamps, so a start with a fraction and an end without
    // one match neither pass.
    for (const bool with_fraction : {true, false}) {
        const auto start = internet_date_time(start_iso, with_fraction);
        const auto end = internet_date_time(end_iso, with_fraction);
        if (start && end) return WorkoutTimes{*start, *end};
    }
    return std::nullopt;
}

}  // namespace pelmora::health
