// The texts of the ride screen's title bar and chart captions.
#pragma once

#include "core/workout_step.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::ui {

// "mm:ss", or "hh:mm:ss" from one hour on.
std::string elapsed_text(std::uint64_t secs);

// What the title bar says after "POWER PROFILE  •  ".
struct RideStatus {
    std::optional<std::uint8_t> target_hr_zone;
    std::optional<std::uint32_t> workout_total_secs;  // none without a workout
    bool session_active = false;
    std::uint64_t elapsed_secs = 0;           // ridden
    std::uint64_t workout_position_secs = 0;  // ridden and skipped
};
std::string ride_status_text(const RideStatus& status);

// Riding time as h:mm:ss ("0:07:05").
std::string riding_time_text(std::uint64_t secs);
// A countdown as m:ss ("2:05"), h:mm:ss from an hour on.
std::string countdown_text(std::uint64_t secs);
// The workout's line on the ride screen: "Threshold  2:05 left", then "Next: Cool-down ·
// 120 W · 5:00" (a ramp as "120–240 W"), or "Last interval".
std::string step_text(const core::WorkoutStep& step);
std::string next_step_text(const core::WorkoutStep& step);
// "Intensity 103 %".
std::string intensity_text(int percent);

// The heart-rate chart's caption: "{bpm} · Z{zone}", or "--" without a reading.
std::string hr_caption(std::uint16_t bpm, std::uint16_t max_bpm);

// A workout list entry: "{name}  ·  {minutes} min".
std::string workout_entry_text(const std::string& name, std::uint32_t total_secs);
// What riding it asks: "TSS 65  ·  IF 0.78".
std::string workout_load_text(float training_stress, float intensity_factor);
// The ramp test's entry: it lasts as long as the rider holds on.
std::string ramp_entry_text(const std::string& name);

}  // namespace pelmora::ui
