// The running statistics of a ride session and the permanent summary a finished ride turns
// into. Plain values; the ride engine fills the stats on the main thread.
#pragma once

#include "core/local_date_time.hpp"

#include <cstdint>
#include <string>

namespace pelmora::core {

// A zone ride is recorded as FreeRide.
enum class RideKind { FreeRide, Workout };

struct RideSessionStats {
    std::string title;
    LocalDateTime started_at;
    double power_sum = 0.0;
    std::uint64_t power_samples = 0;
    std::uint64_t hr_sum = 0;  // non-zero samples only
    std::uint64_t hr_samples = 0;
    double cadence_sum = 0.0;  // positive samples only
    std::uint64_t cadence_samples = 0;
    double energy_j = 0.0;
    float max_power_w = 0.0f;
    std::uint16_t max_hr_bpm = 0;
    RideKind kind = RideKind::FreeRide;

    // Fresh stats for a session starting now-ish: every sum, count and maximum zero.
    static RideSessionStats start(std::string title, RideKind kind, LocalDateTime started_at);
};

// Field order is the key order of the history file.
struct RideRecord {
    std::string id;
    std::string profile_id;
    std::string profile_name;
    std::uint8_t profile_avatar_id = 0;
    LocalDateTime started_at;
    std::string title;
    RideKind kind = RideKind::FreeRide;
    std::uint64_t duration_secs = 0;
    float distance_km = 0.0f;
    float elevation_m = 0.0f;
    std::uint16_t avg_power_w = 0;
    std::uint16_t max_power_w = 0;
    std::uint16_t avg_hr_bpm = 0;  // 0 = no heart-rate data
    std::uint16_t max_hr_bpm = 0;
    std::uint16_t avg_cadence_rpm = 0;
    std::uint32_t calories_kcal = 0;
    std::uint32_t energy_kj = 0;
    // The ride file's name as it was written ("…-2.fit" when the name was taken); empty for
    // rides stored before the name was kept, whose name is worked out from the ride.
    std::string ride_file;

    bool operator==(const RideRecord&) const = default;
};

// "FreeRide" / "Workout".
const char* ride_kind_name(RideKind kind);

// Summarises a finished session under a fresh id. Average power and cadence are rounded
// (halves away from zero), average heart rate is truncated.
RideRecord into_record(RideSessionStats stats, std::string profile_id, std::string profile_name,
                       std::uint8_t avatar_id, std::uint64_t duration_secs, float distance_m,
                       float elevation_m);

}  // namespace pelmora::core
