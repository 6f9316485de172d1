// The Health bridge's five C functions, over the platform's health store: status codes, the
// last error, the profile document and the workout document.
#include "health/healthkit_bridge.h"

#include "core/utf8.hpp"
#include "health/health_store.hpp"
#include "health/workout_document.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using pelmora::health::health_store;
namespace health = pelmora::health;

constexpr const char* kUnavailable = "HealthKit is not available on this Mac";

// The most recent failure; one process-wide text, as callers make one call at a time.
std::string last_error;

// The text into the caller's buffer: at most out_len - 1 bytes and a NUL. Its length when it
// all fitted, else -3 with the cut text in the buffer.
int32_t copy_string(const std::string& text, char* out_buf, int32_t out_len) {
    if (out_buf == nullptr || out_len < 1) {
        last_error = "Output buffer too small";
        return -3;
    }
    const std::size_t capacity = static_cast<std::size_t>(out_len) - 1;
    const std::size_t n = std::min(text.size(), capacity);
    std::memcpy(out_buf, text.data(), n);
    out_buf[n] = '\0';
    if (n == text.size()) return static_cast<int32_t>(n);
    last_error = "Output buffer too small";
    return -3;
}

// Whether Health can be asked at all; sets the last error for the call that asks.
bool begin_request() {
    if (!health_store().is_health_data_available()) {
        last_error = kUnavailable;
        return false;
    }
    last_error.clear();
    return true;
}

int32_t outcome_status(const health::StoreOutcome& outcome, const char* refused) {
    if (outcome.error_description) {
        last_error = *outcome.error_description;
        return 1;
    }
    if (!outcome.success) {
        last_error = refused;
        return 1;
    }
    return 0;
}

// Rounded to the nearest whole number, halves away from zero; nothing when no integer holds it.
std::optional<long long> rounded(double value) {
    const double r = std::round(value);
    if (!std::isfinite(r) || std::fabs(r) >= 9.0e18) return std::nullopt;
    return static_cast<long long>(r);
}

std::vector<health::MetadataEntry> workout_metadata(const health::WorkoutPayload& p) {
    std::vector<health::MetadataEntry> m = {
        {"HKMetadataKeyIndoorWorkout", p.indoor},
        {"HKMetadataKeyWorkoutBrandName", std::string("Pelmora")},
        {"Pelmora Title", p.title},
        {"Pelmora Avg Power (W)", static_cast<double>(p.avg_power_w)},
        {"Pelmora Max Power (W)", static_cast<double>(p.max_power_w)},
    };
    // A heart rate of 0 means the ride had no strap: no entry rather than a false zero.
    if (p.avg_hr_bpm != 0) m.push_back({"Pelmora Avg Heart Rate", double(p.avg_hr_bpm)});
    if (p.max_hr_bpm != 0) m.push_back({"Pelmora Max Heart Rate", double(p.max_hr_bpm)});
    if (p.ride_id) m.push_back({"HKMetadataKeyExternalUUID", *p.ride_id});
    return m;
}

}  // namespace

extern "C" bool hk_is_available(void) {
    return health_store().is_health_data_available();
}

extern "C" int32_t hk_request_authorization(void) {
    if (!begin_request()) return -1;
    return outcome_status(health_store().request_authorization(), "Health access was not granted");
}

extern "C" int32_t hk_read_profile_json(char* out_buf, int32_t out_len) {
    if (!begin_request()) return -1;
    health::HealthStore& store = health_store();
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    bool encodable = true;
    if (const auto year = store.date_of_birth_year()) doc["birth_year"] = *year;
    if (const auto sex = store.biological_sex()) {
        switch (*sex) {
            case health::BiologicalSex::Female:
                doc["sex"] = "female";
                break;
            case health::BiologicalSex::Male:
                doc["sex"] = "male";
                break;
            case health::BiologicalSex::Other:
                doc["sex"] = "other";
                break;
            case health::BiologicalSex::NotSet:
                break;
        }
    }
    using health::QuantityType;
    if (const auto kg = store.latest_quantity(QuantityType::BodyMassKilograms)) {
        encodable = encodable && std::isfinite(*kg);
        doc["weight_kg"] = *kg;
    }
    if (const auto m = store.latest_quantity(QuantityType::HeightMetres)) {
        const auto cm = rounded(*m * 100);
        encodable = encodable && cm.has_value();
        if (cm) doc["height_cm"] = *cm;
    }
    if (const auto bpm = store.latest_quantity(QuantityType::RestingHeartRatePerMinute)) {
        const auto whole = rounded(*bpm);
        encodable = encodable && whole.has_value();
        if (whole) doc["resting_hr_bpm"] = *whole;
    }
    if (!encodable) {
        last_error = "Failed to encode profile JSON";
        return -2;
    }
    return copy_string(doc.dump(), out_buf, out_len);
}

extern "C" int32_t hk_save_workout_json(const char* json) {
    if (!begin_request()) return -1;
    if (json == nullptr || !pelmora::core::is_utf8(json)) {
        last_error = "Invalid UTF-8 workout payload";
        return -2;
    }
    const auto payload = health::decode_workout_payload(json);
    if (!payload) {
        last_error = "Failed to parse workout JSON: " + payload.error();
        return -2;
    }
    const auto times = health::parse_workout_times(payload->start_iso, payload->end_iso);
    if (!times) {
        last_error = "Invalid workout timestamps";
        return -2;
    }
    health::StoredWorkout workout;
    workout.activity_type = health::kCyclingActivityType;
    workout.start = times->start;
    workout.end = times->end;
    workout.energy_kcal = payload->calories_kcal;
    workout.distance_m = payload->distance_m;
    workout.metadata = workout_metadata(*payload);
    return outcome_status(health_store().save_workout(workout),
                          "Failed to save workout to Apple Health");
}

extern "C" int32_t hk_copy_last_error(char* out_buf, int32_t out_len) {
    // Copied first: a cut replaces the text being copied.
    const std::string text = last_error;
    return copy_string(text, out_buf, out_len);
}
