// A rider's values from a health database (the phone's or this machine's), and how they land
// on the rider's profile. Plain values; main thread.
#pragma once

#include "storage/rider_profile.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::app {

struct HealthProfileUpdate {
    std::optional<std::uint16_t> birth_year;
    std::optional<storage::Sex> sex;
    std::optional<float> weight_kg;
    std::optional<std::uint16_t> height_cm;
    std::optional<std::uint16_t> resting_hr_bpm;

    bool empty() const {
        return !birth_year && !sex && !weight_kg && !height_cm && !resting_hr_bpm;
    }
};

// Applies the values present: birth year and sex as they are, weight within 30-200 kg, height
// within 120-220 cm, and from a resting heart rate a maximum estimate ((220 - age) x 0.85, or
// 161 without an age) when the rider has no maximum of their own and rests below it.
void apply_health_update(storage::RiderProfile& rider, const HealthProfileUpdate& update,
                         std::optional<std::uint16_t> current_year);

}  // namespace pelmora::app
