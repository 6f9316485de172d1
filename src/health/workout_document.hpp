// The workout document the application hands the Health bridge, as the bridge reads it: every
// member required but `ride_id`, each of its type and range; unknown members are ignored.
#pragma once

#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::health {

struct WorkoutPayload {
    std::string start_iso;
    std::string end_iso;
    std::uint64_t duration_secs = 0;
    double distance_m = 0;
    std::uint32_t calories_kcal = 0;
    std::uint16_t avg_power_w = 0;
    std::uint16_t max_power_w = 0;
    std::uint16_t avg_hr_bpm = 0;
    std::uint16_t max_hr_bpm = 0;
    std::string title;
    bool indoor = true;
    std::optional<std::string> ride_id;
};

// The payload, or the reader's description of what is wrong with the document.
core::Result<WorkoutPayload> decode_workout_payload(std::string_view json);

struct WorkoutTimes {
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
};
// Both timestamps as internet date-times, first both with fractional seconds, then both
// without; nothing when neither reading takes both.
std::optional<WorkoutTimes> parse_workout_times(std::string_view start_iso,
                                                std::string_view end_iso);

}  // namespace pelmora::health
