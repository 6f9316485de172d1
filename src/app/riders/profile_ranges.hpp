// The ranges a rider's values are kept in: the profile page offers exactly these, and every
// import (the phone's, Health's) lands inside them. Plain values; any thread.
#pragma once

#include "storage/rider_profile.hpp"

#include <cstdint>

namespace pelmora::app {

template <typename T>
struct ValueRange {
    T min;
    T max;
};

inline constexpr ValueRange<std::uint16_t> kHeightRangeCm{120, 220};
inline constexpr ValueRange<float> kWeightRangeKg{30.0f, 200.0f};
// The bike alone, for the speed on a route: from a light road bike to a loaded city bike.
inline constexpr ValueRange<float> kBikeWeightRangeKg{3.0f, 30.0f};
inline constexpr ValueRange<std::uint16_t> kFtpRangeW{50, 600};
inline constexpr ValueRange<std::uint16_t> kCpRangeW{50, 600};
inline constexpr ValueRange<std::uint32_t> kWPrimeRangeJ{5000, 60000};
inline constexpr ValueRange<std::uint16_t> kBirthYearRange{1940, 2015};
inline constexpr ValueRange<std::uint16_t> kMaxHrRangeBpm{120, 220};

// Brings each value of the rider into its range; an absent birth year, maximum, CP or W′
// stays absent, a weight that is no number becomes the lowest weight, a bike weight that is no
// number is no bike weight (the default).
void keep_within_profile_ranges(storage::RiderProfile& rider);

}  // namespace pelmora::app
