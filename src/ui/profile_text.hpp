// The words and steps of the profile form, apart from the drawing.
#pragma once

#include "storage/rider_profile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::ui {

// The year the form shows, and stores, for a rider who has none yet.
inline constexpr std::uint16_t kDefaultBirthYear = 1990;

// "Orange", "Cyan", "Green", "Red", "Purple", "Gold", "Mint", "Sand" by avatar number (modulo 8).
std::string_view avatar_color_name(unsigned avatar);
// "Mint — selected" or "Mint — click to select".
std::string swatch_tooltip(unsigned avatar, bool selected);
// "Male", "Female", "Other".
std::string_view sex_label(storage::Sex sex);
// A weight on the form's 0.5 kg steps, within 30-200 kg.
float weight_step(float kg);
// A bike weight on the form's 0.1 kg steps.
float bike_weight_step(float kg);
// "Bike weight must be between 3 and 30 kg" for a typed weight outside that (or no number);
// nothing for one the form keeps.
std::optional<std::string> bike_weight_problem(float kg);

}  // namespace pelmora::ui
