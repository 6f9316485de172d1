/*
 * Supplies the profile form's labels and rounds its weights, keeping no state between calls. The
 * bike weight check rounds with the same step function the form uses to store the value, so what
 * is accepted is what is kept.
 */
#include "ui/profile_text.hpp"

#include "app/riders/profile_ranges.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace pelmora::ui {

std::string_view avatar_color_name(unsigned avatar) {
    static constexpr std::array<std::string_view, 8> kNames = {"Orange", "Cyan", "Green", "Red",
                                                               "Purple", "Gold", "Mint",  "Sand"};
    return kNames[avatar % kNames.size()];
}

std::string swatch_tooltip(unsigned avatar, bool selected) {
    return std::string(avatar_color_name(avatar)) + " \u2014 " +
           (selected ? "selected" : "click to select");
}

std::string_view sex_label(storage::Sex sex) {
    switch (sex) {
        case storage::Sex::Female:
            return "Female";
        case storage::Sex::Other:
            return "Other";
        case storage::Sex::Male:
            // Male shares the return below with any value outside the enum, so the function always
            // returns a label.
            break;
    }
    return "Male";
}

float weight_step(float kg) {
    if (!std::isfinite(kg)) return 75.0f;
    // Rounds to halves by doubling: 72.3 becomes 144.6, then 145, then 72.5. Both limits are
    // themselves on a step, so clamping last cannot leave the grid.
    return std::clamp(std::round(kg * 2.0f) / 2.0f, 30.0f, 200.0f);
}

float bike_weight_step(float kg) {
    return std::round(kg * 10.0f) / 10.0f;
}

std::optional<std::string> bike_weight_problem(float kg) {
    constexpr auto range = app::kBikeWeightRangeKg;
    // Checked on the step that would be kept, so 2.96 kg is not refused and then kept as 3.0.
    const float kept = bike_weight_step(kg);
    if (std::isfinite(kg) && kept >= range.min && kept <= range.max) return std::nullopt;
    return fmt::format("Bike weight must be between {:g} and {:g} kg", range.min, range.max);
}

}  // namespace pelmora::ui
