#include "app/riders/health_profile_update.hpp"

#include "app/riders/profile_ranges.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::app {
namespace {

// The estimate of a maximum heart rate from the age, as a resting rate is compared with it.
std::uint16_t estimated_max_hr(std::optional<std::uint16_t> age) {
    if (!age) return 161;
    const int difference = std::max(0, 220 - static_cast<int>(*age));
    const float estimate = static_cast<float>(difference) * 0.85f;
    return static_cast<std::uint16_t>(std::min(65535.0f, std::trunc(estimate)));
}

}  // namespace

bool plausible_health_update(const HealthProfile& update,
                             std::optional<std::uint16_t> current_year) {
    if (update.birth_year) {
        if (*update.birth_year < 1900) return false;
        if (current_year && *update.birth_year > *current_year) return false;
    }
    if (update.weight_kg && !(std::isfinite(*update.weight_kg) && *update.weight_kg > 0.0f)) {
        return false;
    }
    return !(update.height_cm && *update.height_cm == 0);
}

void apply_health_update(storage::RiderProfile& rider, const HealthProfile& update,
                         std::optional<std::uint16_t> current_year) {
    if (update.birth_year) {
        rider.birth_year = std::clamp(*update.birth_year, kBirthYearRange.min, kBirthYearRange.max);
    }
    if (update.sex) rider.sex = *update.sex;
    // A weight that is not a number would be clamped to nonsense: it is no value at all.
    if (update.weight_kg && !std::isnan(*update.weight_kg)) {
        rider.weight_kg = std::clamp(*update.weight_kg, kWeightRangeKg.min, kWeightRangeKg.max);
    }
    if (update.height_cm) {
        rider.height_cm = std::clamp(*update.height_cm, kHeightRangeCm.min, kHeightRangeCm.max);
    }
    if (update.resting_hr_bpm && !rider.max_hr_bpm) {
        const std::uint16_t estimate = estimated_max_hr(rider.age(current_year));
        if (*update.resting_hr_bpm < estimate) {
            rider.max_hr_bpm = std::clamp(estimate, kMaxHrRangeBpm.min, kMaxHrRangeBpm.max);
        }
    }
}

}  // namespace pelmora::app
