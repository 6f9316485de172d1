// What a Health profile read (on this machine or on the rider's phone) offers to change in
// the active rider profile. Every value may be missing. Plain value.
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

}  // namespace pelmora::app
