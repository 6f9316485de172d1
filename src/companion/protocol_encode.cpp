// Server messages as compact JSON: `type` first, then the variant's keys in their order.
#include "companion/json_text.hpp"
#include "companion/protocol.hpp"

#include "core/rfc3339.hpp"

#include <exception>

namespace pelmora::companion {
namespace {

// Optional fields come in two kinds. Those up to target_hr_zone keep their key and are written as
// null when empty; the last four are left out altogether. An empty workout_name gives
// "workout_name":null, while an empty route_grade_pct leaves no trace.
void write(JsonText& j, const RideStatePayload& s) {
    j.begin_object();
    j.key("screen"), j.value(s.screen);
    j.key("session_active"), j.value(s.session_active);
    j.key("session_paused"), j.value(s.session_paused);
    j.key("power_w"), j.value(s.power_w);
    j.key("heart_rate_bpm"), j.value(s.heart_rate_bpm);
    j.key("cadence_rpm"), j.value(s.cadence_rpm);
    j.key("speed_kmh"), j.value(s.speed_kmh);
    j.key("distance_m"), j.value(s.distance_m);
    j.key("elevation_m"), j.value(s.elevation_m);
    j.key("elapsed_secs"), j.value(s.elapsed_secs);
    j.key("target_power_w"), j.value(s.target_power_w);
    j.key("trainer_connected"), j.value(s.trainer_connected);
    j.key("hr_connected"), j.value(s.hr_connected);
    j.key("active_profile_name"), j.value(s.active_profile_name);
    j.key("workout_name"), j.value(s.workout_name);
    j.key("workout_segment"), j.value(s.workout_segment);
    j.key("workout_segment_remaining_secs"), j.value(s.workout_segment_remaining_secs);
    // An 8-bit zone goes through the unsigned template and comes out as a number, zone 3 as 3, not
    // as a character.
    j.key("hr_zone"), j.value(s.hr_zone);
    j.key("hr_zone_name"), j.value(s.hr_zone_name);
    j.key("target_hr_zone"), j.value(s.target_hr_zone);
    // The comma operator joins key and value into one statement, so the if covers both. With a
    // semicolon between them an empty field would still reach the value call and be dereferenced.
    if (s.w_prime_balance_pct) j.key("w_prime_balance_pct"), j.value(*s.w_prime_balance_pct);
    if (s.route_grade_pct) j.key("route_grade_pct"), j.value(*s.route_grade_pct);
    if (s.route_to_go_m) j.key("route_to_go_m"), j.value(*s.route_to_go_m);
    if (s.route_ghost_gap_s) j.key("route_ghost_gap_s"), j.value(*s.route_ghost_gap_s);
    j.end_object();
}

// The two optional numbers keep their keys and become null when empty. The sex goes out as the
// text from core::sex_name(), not as the enum's number.
void write(JsonText& j, const ProfileJson& p) {
    j.begin_object();
    j.key("id"), j.value(p.id);
    j.key("name"), j.value(p.name);
    j.key("avatar_id"), j.value(p.avatar_id);
    j.key("ftp"), j.value(p.ftp);
    j.key("weight_kg"), j.value(p.weight_kg);
    j.key("height_cm"), j.value(p.height_cm);
    j.key("sex"), j.value(core::sex_name(p.sex));
    j.key("birth_year"), j.value(p.birth_year);
    j.key("max_hr_bpm"), j.value(p.max_hr_bpm);
    j.end_object();
}

// Every key is written whatever its value, zeros and empty strings included, so all rides carry
// the same set of keys.
void write(JsonText& j, const RideRecordJson& r) {
    j.begin_object();
    j.key("id"), j.value(r.id);
    j.key("profile_id"), j.value(r.profile_id);
    j.key("profile_name"), j.value(r.profile_name);
    j.key("profile_avatar_id"), j.value(r.profile_avatar_id);
    j.key("started_at"), j.value(r.started_at);
    j.key("title"), j.value(r.title);
    j.key("kind"), j.value(r.kind);
    j.key("duration_secs"), j.value(r.duration_secs);
    j.key("distance_km"), j.value(r.distance_km);
    j.key("elevation_m"), j.value(r.elevation_m);
    j.key("avg_power_w"), j.value(r.avg_power_w);
    j.key("max_power_w"), j.value(r.max_power_w);
    j.key("avg_hr_bpm"), j.value(r.avg_hr_bpm);
    j.key("max_hr_bpm"), j.value(r.max_hr_bpm);
    j.key("avg_cadence_rpm"), j.value(r.avg_cadence_rpm);
    j.key("calories_kcal"), j.value(r.calories_kcal);
    j.key("energy_kj"), j.value(r.energy_kj);
    j.end_object();
}

void write(JsonText& j, const SyncPayload& s) {
    j.begin_object();
    j.key("active_profile_id"), j.value(s.active_profile_id);
    // The array is the value this key waits for. Each write() call below adds one element, the
    // writer puts the commas between them, and an empty vector gives [].
    j.key("profiles");
    j.begin_array();
    for (const auto& p : s.profiles) write(j, p);
    j.end_array();
    j.key("rides");
    j.begin_array();
    for (const auto& r : s.rides) write(j, r);
    j.end_array();
    j.end_object();
}

// The write_body() functions write members only; to_json() puts the braces round them. The literal
// needs the const char* overload of value(): without it the pointer would convert to bool and come
// out as true.
void write_body(JsonText& j, const server::Hello& m) {
    j.key("type"), j.value("hello");
    j.key("version"), j.value(m.version);
    j.key("host_name"), j.value(m.host_name);
    j.key("app_version"), j.value(m.app_version);
}

void write_body(JsonText& j, const server::RideState& m) {
    j.key("type"), j.value("ride_state");
    // The payload brings its own braces and so nests under the key:
    // {"type":"ride_state","state":{...}}.
    j.key("state"), write(j, m.state);
}

void write_body(JsonText& j, const server::CoachCue& m) {
    j.key("type"), j.value("coach_cue");
    j.key("message"), j.value(m.message);
    j.key("tone"), j.value(m.tone);
}

void write_body(JsonText& j, const server::Sync& m) {
    j.key("type"), j.value("sync");
    j.key("data"), write(j, m.data);
}

void write_body(JsonText& j, const server::RideAdded& m) {
    j.key("type"), j.value("ride_added");
    j.key("record"), write(j, m.record);
}

void write_body(JsonText& j, const server::Status& m) {
    j.key("type"), j.value("status");
    j.key("message"), j.value(m.message);
}

}  // namespace

std::optional<std::string> ServerMessage::to_json() const {
    try {
        JsonText j;
        j.begin_object();
        // Overload resolution picks the write_body() for the alternative held, so a new message
        // kind without one does not compile.
        std::visit([&](const auto& m) { write_body(j, m); }, value);
        j.end_object();
        return j.take();
    } catch (const std::exception&) {
        return std::nullopt;  // out of memory: the message is not sent
    }
}

// The strings are copied, so the result does not depend on the record's lifetime. The numeric form
// keeps a zero offset from being written as "Z". Designated initializers must follow the order of
// declaration, so a new field goes in the same place here as in the struct, and it reaches the
// wire only once write() has it too.
RideRecordJson RideRecordJson::from(const core::RideRecord& r) {
    return RideRecordJson{
        .id = r.id,
        .profile_id = r.profile_id,
        .profile_name = r.profile_name,
        .profile_avatar_id = r.profile_avatar_id,
        .started_at = core::format_rfc3339(r.started_at, core::ZeroOffsetForm::Numeric),
        .title = r.title,
        .kind = core::ride_kind_name(r.kind),
        .duration_secs = r.duration_secs,
        .distance_km = r.distance_km,
        .elevation_m = r.elevation_m,
        .avg_power_w = r.avg_power_w,
        .max_power_w = r.max_power_w,
        .avg_hr_bpm = r.avg_hr_bpm,
        .max_hr_bpm = r.max_hr_bpm,
        .avg_cadence_rpm = r.avg_cadence_rpm,
        .calories_kcal = r.calories_kcal,
        .energy_kj = r.energy_kj,
    };
}

}  // namespace pelmora::companion
