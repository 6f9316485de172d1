/*
 * Pins the exact JSON text of the messages the server sends: key order, number form, escaping, and
 * whether an unset value is written as null or left out. The encode helper turns a ServerMessage
 * into text, and ride records first pass through RideRecordJson::from. Since whole strings or
 * their endings are compared, adding, renaming or moving a key means changing the expected text
 * here as well.
 */
#include "companion/protocol.hpp"

#include "support/at_local.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pelmora::companion {
namespace {

using namespace std::chrono;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. If encoding fails, the
// empty string makes the caller's comparison fail too, instead of an empty optional being read.
std::string encode(ServerMessage m) {
    auto text = m.to_json();
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// Only host_name is set for the hello, so the protocol and app versions are filled in elsewhere,
// and a change to either must be carried into this text.
TEST(ServerMessageToJson, SmallMessagesExactly) {
    EXPECT_EQ(encode({server::Hello{.host_name = "studio"}}),
              R"({"type":"hello","version":1,"host_name":"studio","app_version":"0.1.3"})");
    EXPECT_EQ(encode({server::Status{"Ride paused"}}),
              R"({"type":"status","message":"Ride paused"})");
    EXPECT_EQ(encode({server::CoachCue{"Push harder", "encourage"}}),
              R"({"type":"coach_cue","message":"Push harder","tone":"encourage"})");
}

TEST(ServerMessageToJson, EscapesStringsAndReplacesInvalidUtf8) {
    EXPECT_EQ(
        encode({server::Status{"a\"b\\c\n\t\x01 \xc3\xa9\xe2\x80\x94"}}),
        "{\"type\":\"status\",\"message\":\"a\\\"b\\\\c\\n\\t\\u0001 \xc3\xa9\xe2\x80\x94\"}");
    // 0xff cannot occur in UTF-8, and 0xc3 starts a two-byte sequence that the string cuts short.
    // Each is replaced by its own U+FFFD (ef bf bd), so two bad bytes give two replacements.
    EXPECT_EQ(encode({server::Status{"x\xff\xc3"}}),
              "{\"type\":\"status\",\"message\":\"x\xef\xbf\xbd\xef\xbf\xbd\"}");
}

// Unset values come in two kinds. target_power_w, the workout and the zone fields keep their keys
// with null, while w_prime_balance_pct and the route fields have no key at all. Floats keep a
// decimal point even at zero (0.0), integers do not (0).
TEST(ServerMessageToJson, RideStateWithoutWorkoutOrHeartRate) {
    RideStatePayload s;
    s.screen = "welcome";
    s.active_profile_name = "Rider 1";
    EXPECT_EQ(encode({server::RideState{s}}),
              R"({"type":"ride_state","state":{"screen":"welcome","session_active":false,)"
              R"("session_paused":false,"power_w":0.0,"heart_rate_bpm":0,"cadence_rpm":0.0,)"
              R"("speed_kmh":0.0,"distance_m":0.0,"elevation_m":0.0,"elapsed_secs":0,)"
              R"("target_power_w":null,"trainer_connected":false,"hr_connected":false,)"
              R"("active_profile_name":"Rider 1","workout_name":null,"workout_segment":null,)"
              R"("workout_segment_remaining_secs":null,"hr_zone":null,"hr_zone_name":null,)"
              R"("target_hr_zone":null}})");
}

TEST(ServerMessageToJson, RideStateDuringAWorkout) {
    // Two values test the number format: 0.1f must come out as 0.1, not as the longer digits it
    // has once widened to double, and NaN, which JSON cannot express, must become null.
    RideStatePayload s{
        .screen = "riding",
        .session_active = true,
        .session_paused = true,
        .power_w = 250.0f,
        .heart_rate_bpm = 141,
        .cadence_rpm = 88.5f,
        .speed_kmh = 0.1f,
        .distance_m = 1234.5f,
        .elevation_m = std::numeric_limits<float>::quiet_NaN(),
        .elapsed_secs = 3600,
        .target_power_w = 262.5f,
        .trainer_connected = true,
        .hr_connected = true,
        .active_profile_name = "Zoë",
        .workout_name = "Sweet Spot",
        .workout_segment = "Interval 2",
        .workout_segment_remaining_secs = 45,
        .hr_zone = 3,
        .hr_zone_name = "Tempo",
        .target_hr_zone = 2,
        .w_prime_balance_pct = 62.5f,
    };
    // w_prime_balance_pct now appears as the last key because it is set.
    EXPECT_EQ(encode({server::RideState{s}}),
              R"({"type":"ride_state","state":{"screen":"riding","session_active":true,)"
              R"("session_paused":true,"power_w":250.0,"heart_rate_bpm":141,"cadence_rpm":88.5,)"
              R"("speed_kmh":0.1,"distance_m":1234.5,"elevation_m":null,"elapsed_secs":3600,)"
              R"("target_power_w":262.5,"trainer_connected":true,"hr_connected":true,)"
              R"("active_profile_name":"Zoë","workout_name":"Sweet Spot",)"
              R"("workout_segment":"Interval 2","workout_segment_remaining_secs":45,"hr_zone":3,)"
              R"("hr_zone_name":"Tempo","target_hr_zone":2,"w_prime_balance_pct":62.5}})");
}

TEST(RideStateJson, ARouteRideAddsItsGradeAndDistanceToGo) {
    RideStatePayload s{.screen = "riding", .session_active = true};
    s.route_grade_pct = 5.5f;
    s.route_to_go_m = 950.0f;
    // The ghost gap is still unset here, so the text must end right after route_to_go_m; that
    // shows the gap is omitted and not written as null.
    const std::string text = encode({server::RideState{s}});
    // Extra keys at the end, which older clients skip.
    EXPECT_TRUE(text.ends_with(R"("route_grade_pct":5.5,"route_to_go_m":950.0}})")) << text;
    // With a ghost to race, its gap after them.
    s.route_ghost_gap_s = -8.25f;
    const std::string raced = encode({server::RideState{s}});
    EXPECT_TRUE(raced.ends_with(R"("route_to_go_m":950.0,"route_ghost_gap_s":-8.25}})")) << raced;
}

// Covers the conversion from the stored record to its wire form, then the encoded message. A zero
// offset is written +00:00, and the local time keeps its milliseconds: 7h + 30min + 250ms gives
// 07:30:00.250.
TEST(RideRecordJson, StartTimeKeepsItsOffsetAndNeverZ) {
    core::RideRecord r{
        .id = "7c0e",
        .profile_id = "p1",
        .profile_name = "Ann",
        .profile_avatar_id = 4,
        .started_at = testing::at_local(sys_days{2025y / 3 / 14}, 7h + 30min + 250ms, 0s),
        .title = "Free Ride",
        .kind = core::RideKind::Workout,
        .duration_secs = 1800,
        .distance_km = 15.25f,
        .elevation_m = 0.0f,
        .avg_power_w = 201,
        .max_power_w = 498,
        .avg_hr_bpm = 0,
        .max_hr_bpm = 0,
        .avg_cadence_rpm = 90,
        .calories_kcal = 362,
        .energy_kj = 362,
        .ride_file = {},
    };
    const auto record = RideRecordJson::from(r);
    EXPECT_EQ(record.started_at, "2025-03-14T07:30:00.250+00:00");
    // ride_file has no key in the text, so clients are not told of it. The kind is written with a
    // capital, unlike the lower-case sex values of a profile.
    EXPECT_EQ(encode({server::RideAdded{record}}),
              R"({"type":"ride_added","record":{"id":"7c0e","profile_id":"p1",)"
              R"("profile_name":"Ann","profile_avatar_id":4,)"
              R"("started_at":"2025-03-14T07:30:00.250+00:00","title":"Free Ride",)"
              R"("kind":"Workout","duration_secs":1800,"distance_km":15.25,"elevation_m":0.0,)"
              R"("avg_power_w":201,"max_power_w":498,"avg_hr_bpm":0,"max_hr_bpm":0,)"
              R"("avg_cadence_rpm":90,"calories_kcal":362,"energy_kj":362}})");

    // A negative offset with a half hour: the sign covers hours and minutes together, giving
    // -04:30. A time on a whole second has no fraction.
    r.started_at = testing::at_local(sys_days{2025y / 12 / 1}, 18h, -(4h + 30min));
    EXPECT_EQ(RideRecordJson::from(r).started_at, "2025-12-01T18:00:00-04:30");
}

// Ann has neither birth year nor maximum heart rate, and both keys stay with null; Bea has both.
// An empty ride list is written as [], not left out.
TEST(ServerMessageToJson, SyncWithProfilesAndNoRides) {
    SyncPayload data{"p2",
                     {{"p1", "Ann", 0, 200, 75.0f, 175, Sex::Male, std::nullopt, std::nullopt},
                      {"p2", "Bea", 3, 180, 58.2f, 164, Sex::Female, 1990, 186}},
                     {}};
    EXPECT_EQ(encode({server::Sync{data}}),
              R"({"type":"sync","data":{"active_profile_id":"p2","profiles":[)"
              R"({"id":"p1","name":"Ann","avatar_id":0,"ftp":200,"weight_kg":75.0,"height_cm":175,)"
              R"("sex":"male","birth_year":null,"max_hr_bpm":null},)"
              R"({"id":"p2","name":"Bea","avatar_id":3,"ftp":180,"weight_kg":58.2,"height_cm":164,)"
              R"("sex":"female","birth_year":1990,"max_hr_bpm":186}],"rides":[]}})");
}

}  // namespace
}  // namespace pelmora::companion
