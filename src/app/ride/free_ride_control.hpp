// The free ride's control of the trainer from the ride screen: an ERG target or a road grade,
// stepped up and down within what the trainer reports it can hold. Pure; any thread.
#pragma once

#include "devices/parsers/supported_ranges.hpp"

#include <cstdint>
#include <optional>

namespace pelmora::app {

enum class FreeRideMode { Erg, Grade };

inline constexpr std::uint16_t kErgStepW = 5;
inline constexpr std::uint16_t kErgBigStepW = 25;
inline constexpr float kGradeStepPercent = 0.5f;
inline constexpr float kGradeBigStepPercent = 2.0f;

// Without a reported range: 0…2000 W and −10…+20 %.
struct FreeRideLimits {
    float min_w = 0;
    float max_w = 2000;
    float min_grade_percent = -10;
    float max_grade_percent = 20;
};

FreeRideLimits free_ride_limits(const std::optional<devices::PowerRange>& power,
                                const std::optional<devices::InclinationRange>& inclination);

// Half the rider's FTP rounded to the nearest 5 W: an easy start the rider steps up from.
std::uint16_t first_erg_target_w(std::uint16_t ftp);

// The value `steps` steps on (negative: down), kept within the limits; a grade stays on its
// half-percent grid so that the value shown is the value sent.
std::uint16_t stepped_erg_target_w(std::uint16_t watts, int steps, bool big,
                                   const FreeRideLimits& limits);
float stepped_grade_percent(float percent, int steps, bool big, const FreeRideLimits& limits);

// The grade as the trainer command carries it, hundredths of a percent.
std::int16_t grade_hundredths(float percent);

}  // namespace pelmora::app
