/*
 * Works out the free ride's limits and moves its power or grade within them. The functions keep no
 * state: the caller passes in the current value and limits and gets the new value back.
 */
#include "app/ride/free_ride_control.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::app {

FreeRideLimits free_ride_limits(const std::optional<devices::PowerRange>& power,
                                const std::optional<devices::InclinationRange>& inclination) {
    FreeRideLimits limits;
    if (power) {
        limits.min_w = static_cast<float>(std::max<std::int16_t>(power->min_w, 0));
        // The upper limit is never below the lower one, which the clamps that use them require.
        limits.max_w = std::max(limits.min_w, static_cast<float>(power->max_w));
    }
    if (inclination) {
        limits.min_grade_percent = static_cast<float>(inclination->min_hundredths) / 100.0f;
        limits.max_grade_percent = static_cast<float>(inclination->max_hundredths) / 100.0f;
    }
    return limits;
}

std::uint16_t first_erg_target_w(std::uint16_t ftp) {
    // An FTP of 213 W gives 21.3 fives, rounded to 21, so 105 W.
    return static_cast<std::uint16_t>(std::lround(ftp * 0.5 / 5.0) * 5);
}

std::uint16_t stepped_erg_target_w(std::uint16_t watts, int steps, bool big,
                                   const FreeRideLimits& limits) {
    // Signed arithmetic lets a step go below zero before the clamp: 10 W less three small steps is
    // −5 W, which becomes the minimum.
    const double next = watts + static_cast<double>(steps) * (big ? kErgBigStepW : kErgStepW);
    return static_cast<std::uint16_t>(
        std::lround(std::clamp<double>(next, limits.min_w, limits.max_w)));
}

float stepped_grade_percent(float percent, int steps, bool big, const FreeRideLimits& limits) {
    // 1.3 % counts as 3 halves, so one small step up gives 2.0 %; a big step is 4 halves.
    const float step = big ? kGradeBigStepPercent : kGradeStepPercent;
    // Counted in half percents, so that repeated steps never drift off the grid.
    const float halves = std::round(percent / kGradeStepPercent) +
                         static_cast<float>(steps) * (step / kGradeStepPercent);
    return std::clamp(halves * kGradeStepPercent, limits.min_grade_percent,
                      limits.max_grade_percent);
}

std::int16_t grade_hundredths(float percent) {
    return static_cast<std::int16_t>(std::clamp(std::lround(percent * 100.0f), -32768L, 32767L));
}

}  // namespace pelmora::app
