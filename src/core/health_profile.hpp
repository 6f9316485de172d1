// A rider's values as a health database holds them (the phone's Health, this machine's Health
// bridge): every value may be missing. The companion's import, the Health bridge's document
// and the profile update all carry this one shape. Plain value; any thread.
#pragma once

#include "core/sex.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::core {

struct HealthProfile {
    std::optional<std::uint16_t> birth_year{};
    std::optional<Sex> sex{};
    std::optional<float> weight_kg{};
    std::optional<std::uint16_t> height_cm{};
    std::optional<std::uint16_t> resting_hr_bpm{};

    bool empty() const {
        return !birth_year && !sex && !weight_kg && !height_cm && !resting_hr_bpm;
    }
    bool operator==(const HealthProfile&) const = default;
};

}  // namespace pelmora::core
