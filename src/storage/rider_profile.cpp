/*
 * Works out a rider's derived values from the profile's optional fields, with a fallback where one
 * is unset. Results are computed on each call and not stored, so an edited profile takes effect at
 * once.
 */
#include "storage/rider_profile.hpp"

#include "core/uuid.hpp"
#include "storage/unicode_text.hpp"

#include <algorithm>
#include <utility>

namespace pelmora::storage {

RiderProfile RiderProfile::create(std::string name) {
    RiderProfile profile;
    profile.id = core::new_uuid_v4();
    profile.name = std::move(name);
    return profile;
}

std::string RiderProfile::initial() const {
    return unicode::initial_of(name);
}

std::optional<std::uint16_t> RiderProfile::age(std::optional<std::uint16_t> current_year) const {
    if (!birth_year || !current_year) return std::nullopt;
    // Subtracting as int lets a birth year after the current one go negative and clamp to 0
    // instead of wrapping.
    const int years = static_cast<int>(*current_year) - static_cast<int>(*birth_year);
    return static_cast<std::uint16_t>(std::clamp(years, 0, 100));
}

std::uint16_t RiderProfile::effective_max_hr_bpm(std::optional<std::uint16_t> current_year) const {
    if (max_hr_bpm) return std::clamp<std::uint16_t>(*max_hr_bpm, 120, 220);
    if (const auto years = age(current_year)) {
        // Age 46 gives 174; the highest age, 100, gives 120.
        return static_cast<std::uint16_t>(std::max(220 - static_cast<int>(*years), 120));
    }
    return 190;
}

core::CpValues RiderProfile::critical_power() const {
    return {cp_watts.value_or(ftp),
            w_prime_joules.value_or(static_cast<std::uint32_t>(core::kDefaultWPrimeJoules))};
}

}  // namespace pelmora::storage
