/*
 * Reads the bridge's profile text in two steps. `parse_profile_json` checks syntax and member
 * types into a `RawProfile`, and `to_health_profile` maps that to the application's profile. The
 * member readers throw `ReadError`, which the parser catches, so a caller sees such errors as a
 * `Failure`.
 */
#include "health/profile_document.hpp"

#include <nlohmann/json.hpp>

namespace pelmora::health {
namespace {

using Json = nlohmann::json;

struct ReadError {
    std::string message;
};

// The member when present and not null.
const Json* optional_member(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::uint16_t> u16(const Json& obj, const char* key) {
    const Json* v = optional_member(obj, key);
    if (!v) return std::nullopt;
    // Compared at 64 bits before narrowing, so 65536 is refused instead of wrapping to 0. Negative
    // numbers and fractions are refused too, even 180.0, because the parser does not store them as
    // unsigned.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= 65535) {
        return static_cast<std::uint16_t>(v->get<std::uint64_t>());
    }
    throw ReadError{"invalid value: `" + v->dump() + "` for `" + key + "`, expected u16"};
}

}  // namespace

core::Result<RawProfile> parse_profile_json(std::string_view text) {
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {  // syntax errors and numbers out of range
        return core::Failure{e.what()};
    }
    if (!doc.is_object()) {
        // An array, for example, gives "invalid type: array, expected struct RawProfile".
        return core::Failure{"invalid type: " + std::string(doc.type_name()) +
                             ", expected struct RawProfile"};
    }
    try {
        RawProfile p;
        p.birth_year = u16(doc, "birth_year");
        p.height_cm = u16(doc, "height_cm");
        p.resting_hr_bpm = u16(doc, "resting_hr_bpm");
        if (const Json* v = optional_member(doc, "weight_kg")) {
            // Whole numbers pass as well: 70 is read as 70.0.
            if (!v->is_number()) throw ReadError{"invalid type for `weight_kg`, expected f64"};
            p.weight_kg = v->get<double>();
        }
        if (const Json* v = optional_member(doc, "sex")) {
            if (!v->is_string()) throw ReadError{"invalid type for `sex`, expected a string"};
            p.sex = v->get<std::string>();
        }
        return p;
    } catch (const ReadError& e) {
        return core::Failure{e.message};
    }
}

HealthProfile to_health_profile(const RawProfile& raw) {
    HealthProfile p;
    p.birth_year = raw.birth_year;
    // An absent sex leaves the profile's default, unlike an unrecognised word.
    if (raw.sex) {
        // Health's own words beyond these (a sex not set, say) count as other.
        p.sex = core::sex_from_name(*raw.sex).value_or(core::Sex::Other);
    }
    if (raw.weight_kg) p.weight_kg = static_cast<float>(*raw.weight_kg);
    p.height_cm = raw.height_cm;
    p.resting_hr_bpm = raw.resting_hr_bpm;
    return p;
}

}  // namespace pelmora::health
