/*
 * Turns ride figures into the short texts shown to the rider: clock times, workout steps, ride
 * status and workout load. Nothing is stored or drawn here; each function builds its string from
 * what it is given. The step texts take their times from countdown_text, which passes an hour or
 * more on to riding_time_text.
 */
#include "ui/ride_text.hpp"

#include "core/hr_zones.hpp"

#include <fmt/format.h>

namespace pelmora::ui {

// Pads the first part too, unlike the two below: 65 s is "01:05" here and "1:05" in
// countdown_text.
std::string elapsed_text(std::uint64_t secs) {
    if (secs >= 3600) {
        return fmt::format("{:02}:{:02}:{:02}", secs / 3600, secs % 3600 / 60, secs % 60);
    }
    return fmt::format("{:02}:{:02}", secs / 60, secs % 60);
}

std::string riding_time_text(std::uint64_t secs) {
    return fmt::format("{}:{:02}:{:02}", secs / 3600, secs % 3600 / 60, secs % 60);
}

std::string countdown_text(std::uint64_t secs) {
    if (secs >= 3600) return riding_time_text(secs);
    return fmt::format("{}:{:02}", secs / 60, secs % 60);
}

std::string step_text(const core::WorkoutStep& step) {
    return fmt::format("{}  {} left", step.label, countdown_text(step.remaining_secs));
}

std::string next_step_text(const core::WorkoutStep& step) {
    if (!step.next) return "Last interval";
    const core::NextSegment& n = *step.next;
    // A steady segment shows one figure, a changing one its start and end, such as "100–200 W".
    const std::string watts = n.start_w == n.end_w
                                  ? fmt::format("{} W", n.start_w)
                                  : fmt::format("{}\u2013{} W", n.start_w, n.end_w);
    return fmt::format("Next: {} \u00b7 {} \u00b7 {}", n.label, watts,
                       countdown_text(n.duration_secs));
}

std::string intensity_text(int percent) {
    return fmt::format("Intensity {} %", percent);
}

// The first case that fits wins: a heart-rate target, then a workout, then the plain clock.
// Without a session the last two give the workout's length and "READY".
std::string ride_status_text(const RideStatus& s) {
    if (s.target_hr_zone) {
        return fmt::format("TARGET \u00b7 Zone {} \u00b7 {}", *s.target_hr_zone,
                           core::hr_zone_name(*s.target_hr_zone));
    }
    if (!s.workout_total_secs) return s.session_active ? elapsed_text(s.elapsed_secs) : "READY";
    const std::uint64_t total = *s.workout_total_secs;
    if (!s.session_active) return fmt::format("{:.0f} MIN WORKOUT", total / 60.0);
    const std::uint64_t at = s.workout_position_secs;
    // The position may pass the total; unsigned subtraction would then wrap to a huge number, so
    // it stops at 0.
    const std::uint64_t remaining = total > at ? total - at : 0;
    // Rounds up, so 61 s left reads 2 minutes and 0 appears only at the end.
    return fmt::format("{} MIN REMAINING", (remaining + 59) / 60);
}

std::string hr_caption(std::uint16_t bpm, std::uint16_t max_bpm) {
    const auto zone = core::hr_zone_of(bpm, max_bpm);
    if (!zone) return "--";
    return fmt::format("{} \u00b7 Z{}", bpm, *zone);
}

std::string workout_entry_text(const std::string& name, std::uint32_t total_secs) {
    return fmt::format("{}  \u00b7  {:.0f} min", name, total_secs / 60.0);
}

std::string workout_load_text(float training_stress, float intensity_factor) {
    return fmt::format("TSS {:.0f}  \u00b7  IF {:.2f}", training_stress, intensity_factor);
}

std::string ramp_entry_text(const std::string& name) {
    return fmt::format("{}  \u00b7  about 20\u201330 min", name);
}

}  // namespace pelmora::ui
