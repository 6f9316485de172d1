// The messages between the desktop and the companion app: one JSON object per WebSocket text
// frame. Client messages are read leniently (unknown keys ignored) but strictly typed; server
// messages are written compactly with their keys in a fixed order. Plain values; any thread.
#pragma once

#include "core/health_profile.hpp"
#include "core/ride_record.hpp"
#include "core/sex.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmora::companion {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::string_view kAppVersion = "0.1.3";

// --- Companion to desktop

enum class CompanionAction { Pause, Resume, Stop, SkipInterval };

using core::HealthProfile;
using core::Sex;

namespace client {
struct Command {
    CompanionAction action;
    bool operator==(const Command&) const = default;
};
struct RequestSync {
    bool operator==(const RequestSync&) const = default;
};
struct ImportHealthProfile {
    HealthProfile data;
    bool operator==(const ImportHealthProfile&) const = default;
};
}  // namespace client

struct ClientMessage {
    std::variant<client::Command, client::RequestSync, client::ImportHealthProfile> value;

    // Nothing when the text is not exactly one valid message; never says why.
    static std::optional<ClientMessage> from_json(std::string_view text);

    bool operator==(const ClientMessage&) const = default;
};

// --- Desktop to companion

struct RideStatePayload {
    std::string screen{};
    bool session_active = false;
    bool session_paused = false;
    float power_w = 0;
    std::uint16_t heart_rate_bpm = 0;
    float cadence_rpm = 0;
    float speed_kmh = 0;
    float distance_m = 0;
    float elevation_m = 0;
    std::uint64_t elapsed_secs = 0;
    std::optional<float> target_power_w{};
    bool trainer_connected = false;
    bool hr_connected = false;
    std::string active_profile_name{};
    std::optional<std::string> workout_name{};
    std::optional<std::string> workout_segment{};
    std::optional<std::uint32_t> workout_segment_remaining_secs{};
    std::optional<std::uint8_t> hr_zone{};
    std::optional<std::string> hr_zone_name{};
    std::optional<std::uint8_t> target_hr_zone{};
    // 0 to 100 %; written only during a ride that keeps one, an extra key older clients skip.
    std::optional<float> w_prime_balance_pct{};
    // On a route: the road's grade now (%) and the distance to its end (m); extra keys too.
    std::optional<float> route_grade_pct{};
    std::optional<float> route_to_go_m{};
    // Seconds ahead of the ghost of an earlier ride (negative: behind); an extra key too.
    std::optional<float> route_ghost_gap_s{};
};

// A rider profile with the keys and null rules of the stored one.
struct ProfileJson {
    std::string id{};
    std::string name{};
    std::uint8_t avatar_id = 0;
    std::uint16_t ftp = 0;
    float weight_kg = 0;
    std::uint16_t height_cm = 0;
    Sex sex = Sex::Male;
    std::optional<std::uint16_t> birth_year{};
    std::optional<std::uint16_t> max_hr_bpm{};
};

// A stored ride as the companion sees it; the start time is RFC 3339 text in the ride's own
// offset, never "Z".
struct RideRecordJson {
    std::string id{};
    std::string profile_id{};
    std::string profile_name{};
    std::uint8_t profile_avatar_id = 0;
    std::string started_at{};
    std::string title{};
    std::string kind{};  // "FreeRide" or "Workout"
    std::uint64_t duration_secs = 0;
    float distance_km = 0;
    float elevation_m = 0;
    std::uint16_t avg_power_w = 0;
    std::uint16_t max_power_w = 0;
    std::uint16_t avg_hr_bpm = 0;
    std::uint16_t max_hr_bpm = 0;
    std::uint16_t avg_cadence_rpm = 0;
    std::uint32_t calories_kcal = 0;
    std::uint32_t energy_kj = 0;

    static RideRecordJson from(const core::RideRecord& record);
};

struct SyncPayload {
    std::string active_profile_id{};
    std::vector<ProfileJson> profiles;  // configuration order
    std::vector<RideRecordJson> rides;  // newest first
};

namespace server {
struct Hello {
    std::uint32_t version = kProtocolVersion;
    std::string host_name{};
    std::string app_version{kAppVersion};
};
struct RideState {
    RideStatePayload state;
};
struct CoachCue {
    std::string message{};
    std::string tone{};  // "encourage", "ease", "cadence" or "hr_zone"
};
struct Sync {
    SyncPayload data;
};
struct RideAdded {
    RideRecordJson record;
};
struct Status {
    std::string message{};
};
}  // namespace server

struct ServerMessage {
    std::variant<server::Hello, server::RideState, server::CoachCue, server::Sync,
                 server::RideAdded, server::Status>
        value;

    // Compact JSON, `type` first; nothing only if it cannot be written (not expected).
    std::optional<std::string> to_json() const;
};

}  // namespace pelmora::companion
