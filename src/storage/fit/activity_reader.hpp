// A FIT activity read back: its records, the pauses of its timer and its laps, and the
// riding seconds the analysis works on. Reads any valid activity file, not only ours. Pure;
// any thread.
#pragma once

#include "core/analysis/ride_metrics.hpp"
#include "core/result.hpp"
#include "core/ride_track.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pelmora::storage::fit {

struct ActivityRecord {
    std::chrono::system_clock::time_point at;
    std::optional<std::uint16_t> power_w;
    std::optional<std::uint8_t> heart_rate_bpm;
    std::optional<std::uint8_t> cadence_rpm;
    std::optional<float> speed_mps;
    std::optional<float> distance_m;

    bool operator==(const ActivityRecord&) const = default;
};

struct ActivityLap {
    std::chrono::system_clock::time_point start;
    float elapsed_secs = 0;
    float timer_secs = 0;
};

struct Activity {
    std::vector<ActivityRecord> records;
    std::vector<core::RidePause> pauses;  // the timer stopped, then started again
    std::vector<ActivityLap> laps;
    // The session's total ascent and descent, where the file gives them (a route ride's do).
    std::optional<std::uint16_t> total_ascent_m;
    std::optional<std::uint16_t> total_descent_m;
};

core::Result<Activity> read_activity(std::string_view bytes);
// Files over 64 MiB are refused (a day's ride is well under 1 MiB).
core::Result<Activity> read_activity_file(const std::filesystem::path& path);

// One sample per riding second: each record holds until the next one (for files that record
// only on change), except across a pause or a gap of more than 5 s, where it counts once.
std::vector<core::SecondSample> riding_seconds(const Activity& activity);

}  // namespace pelmora::storage::fit
