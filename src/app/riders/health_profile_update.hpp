// A rider's values from a health database (the phone's or this machine's), and how they land
// on the rider's profile. Plain values; main thread.
#pragma once

#include "core/health_profile.hpp"
#include "storage/rider_profile.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmora::app {

using core::HealthProfile;

// What became of an update offered to the active rider.
enum class HealthUpdateOutcome { Applied, Empty, Impossible };

inline constexpr std::string_view kImpossibleProfileImport =
    "Ignored a profile import with impossible values";

// False when a value cannot belong to anyone: a birth year before 1900 or after this year (when
// the year is known), a weight that is not a finite number above 0, a height of 0. Such an
// update is refused as a whole rather than clamped into the profile.
bool plausible_health_update(const HealthProfile& update,
                             std::optional<std::uint16_t> current_year);

// Applies the values present within the profile page's ranges: sex as it is, birth year, weight
// and height clamped, and from a resting heart rate a maximum estimate ((220 - age) x 0.85, or
// 161 without an age, kept within the maximum's range) when the rider has no maximum of their
// own and rests below it.
void apply_health_update(storage::RiderProfile& rider, const HealthProfile& update,
                         std::optional<std::uint16_t> current_year);

}  // namespace pelmora::app
