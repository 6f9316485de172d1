// When a workout's countdown tone is due: one at each of the last three seconds of a segment,
// as the rider rides into them. Pure; any thread.
#pragma once

#include "core/workout_step.hpp"

#include <optional>

namespace pelmora::core {

inline constexpr std::uint32_t kCountdownTones = 3;

// True when the ride moved from `before` to `now` within one segment and reached one of its
// last three seconds. A skip, a new segment or a ride standing still sounds nothing.
bool countdown_tone_due(const std::optional<WorkoutStep>& before,
                        const std::optional<WorkoutStep>& now);

}  // namespace pelmora::core
