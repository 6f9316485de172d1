/*
 * Compares two readings of the workout position; a jump from 5 s left to 2 s gives one tone, and
 * reaching 0 gives none.
 */
#include "core/countdown_tones.hpp"

namespace pelmora::core {

bool countdown_tone_due(const std::optional<WorkoutStep>& before,
                        const std::optional<WorkoutStep>& now) {
    if (!before || !now || before->index != now->index) return false;
    return now->remaining_secs < before->remaining_secs && now->remaining_secs >= 1 &&
           now->remaining_secs <= kCountdownTones;
}

}  // namespace pelmora::core
