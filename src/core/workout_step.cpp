/*
 * Works out what the rider is doing at a given second: the segment under way, the time left, and
 * the next segment's targets in watts. workout_step_at finds the segment, then passes both ends of
 * the following one through at_intensity, so a ramp's start and end are scaled and rounded alike.
 */
#include "core/workout_step.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::core {

std::uint16_t at_intensity(std::uint16_t watts, int intensity_pct) {
    // 250 W at 85 percent gives 212.5, which lround takes to 213; the clamp then keeps the
    // narrowing cast from wrapping.
    const long scaled = std::lround(static_cast<double>(watts) * intensity_pct / 100.0);
    return static_cast<std::uint16_t>(std::clamp(scaled, 0L, 65535L));
}

std::optional<WorkoutStep> workout_step_at(const Workout& workout, std::uint32_t position_secs,
                                           std::uint16_t ftp, int intensity_pct) {
    const auto index = segment_index_at(workout, position_secs);
    if (!index) return std::nullopt;
    const WorkoutSegment& s = workout.segments[*index];
    WorkoutStep step;
    step.index = *index;
    step.label = s.label;
    // Unsigned arithmetic, so it relies on segment_index_at returning a segment that hasn't ended
    // yet: one starting at 300 for 60 s leaves 40 at position 320.
    step.remaining_secs = s.start_secs + s.duration_secs - position_secs;
    step.workout_remaining_secs =
        workout.total_secs > position_secs ? workout.total_secs - position_secs : 0;
    if (*index + 1 < workout.segments.size()) {
        const WorkoutSegment& n = workout.segments[*index + 1];
        // A ramp names the target it climbs to, which its last second falls just short of.
        const auto watts = [&](float fraction) {
            // A relative target is a fraction of FTP: 0.75 at an FTP of 200 gives 150 W before
            // intensity.
            const float w = n.absolute_watts ? fraction : fraction * static_cast<float>(ftp);
            return at_intensity(static_cast<std::uint16_t>(std::clamp(w, 0.0f, 65535.0f)),
                                intensity_pct);
        };
        step.next = NextSegment{n.label, watts(n.power_start), watts(n.power_end), n.duration_secs};
    }
    return step;
}

}  // namespace pelmora::core
