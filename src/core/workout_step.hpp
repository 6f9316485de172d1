// Where a rider stands in a workout, as the ride screen tells it: the segment under way and
// its time left, the one after it with its target, and what is left of the whole workout.
// Pure; any thread.
#pragma once

#include "core/workout.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::core {

// Workout intensity: every target the trainer is asked to hold, scaled by the rider.
inline constexpr int kMinIntensityPct = 50;
inline constexpr int kMaxIntensityPct = 150;

// `watts` at `intensity_pct` percent, rounded to the nearest watt.
std::uint16_t at_intensity(std::uint16_t watts, int intensity_pct);

struct NextSegment {
    std::string label;
    std::uint16_t start_w = 0;  // at the intensity asked
    std::uint16_t end_w = 0;    // differs from start_w on a ramp
    std::uint32_t duration_secs = 0;
};

struct WorkoutStep {
    std::size_t index = 0;
    std::string label;
    std::uint32_t remaining_secs = 0;  // of the segment under way
    std::optional<NextSegment> next;   // none in the last segment
    std::uint32_t workout_remaining_secs = 0;
};

// The step at a workout position (seconds ridden and skipped); none past the end.
std::optional<WorkoutStep> workout_step_at(const Workout& workout, std::uint32_t position_secs,
                                           std::uint16_t ftp, int intensity_pct);

}  // namespace pelmora::core
