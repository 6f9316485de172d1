// The profile document the Health bridge returns, as the application reads it: every member
// optional (absent or null), numbers in their ranges, unknown members ignored.
#pragma once

#include "core/health_profile.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::health {

struct RawProfile {
    std::optional<std::uint16_t> birth_year;
    std::optional<std::string> sex;
    std::optional<double> weight_kg;
    std::optional<std::uint16_t> height_cm;
    std::optional<std::uint16_t> resting_hr_bpm;
};

// What the import applies; ranges are the importer's business.
using core::HealthProfile;

// The document, or the reader's error text.
core::Result<RawProfile> parse_profile_json(std::string_view text);

// "male" and "female" as they are, any other sex text as other; the weight narrowed to 32 bits.
HealthProfile to_health_profile(const RawProfile& raw);

}  // namespace pelmora::health
