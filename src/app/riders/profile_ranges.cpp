/*
 * Forces a rider's numeric fields into the limits of profile_ranges.hpp, in place and field by
 * field, so that running it again changes nothing.
 */
#include "app/riders/profile_ranges.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::app {
namespace {

template <typename T>
T within(T value, ValueRange<T> range) {
    return std::clamp(value, range.min, range.max);
}

}  // namespace

void keep_within_profile_ranges(storage::RiderProfile& rider) {
    rider.height_cm = within(rider.height_cm, kHeightRangeCm);
    // std::clamp hands NaN back unchanged, since both of its comparisons are false, so NaN is
    // caught first. Positive infinity needs no such check: it compares normally and ends at 200
    // kg.
    rider.weight_kg =
        std::isnan(rider.weight_kg) ? kWeightRangeKg.min : within(rider.weight_kg, kWeightRangeKg);
    if (rider.bike_weight_kg) {
        if (std::isnan(*rider.bike_weight_kg)) {
            rider.bike_weight_kg.reset();
        } else {
            rider.bike_weight_kg = within(*rider.bike_weight_kg, kBikeWeightRangeKg);
        }
    }
    rider.ftp = within(rider.ftp, kFtpRangeW);
    if (rider.cp_watts) rider.cp_watts = within(*rider.cp_watts, kCpRangeW);
    if (rider.w_prime_joules) rider.w_prime_joules = within(*rider.w_prime_joules, kWPrimeRangeJ);
    if (rider.birth_year) rider.birth_year = within(*rider.birth_year, kBirthYearRange);
    if (rider.max_hr_bpm) rider.max_hr_bpm = within(*rider.max_hr_bpm, kMaxHrRangeBpm);
}

}  // namespace pelmora::app
