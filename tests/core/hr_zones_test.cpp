/*
 * Checks how a heart rate maps to one of five zones and how a zone maps back to a range in bpm.
 * Zone z runs from (z + 4) to (z + 5) tenths of the maximum, so neighbouring zones share a bound.
 * Both directions have to agree on that bound, which belongs to the upper zone.
 */
#include "core/hr_zones.hpp"

#include <gtest/gtest.h>

namespace pelmora::core {
namespace {

TEST(HrZones, PlacesHeartRatesByRatio) {
    struct Case {
        std::uint16_t bpm;
        std::uint16_t max;
        std::optional<int> zone;
    };
    // A rate of 0 has no zone. Lower bounds are inclusive: 152 / 190 is exactly 0.8 and gives zone
    // 4, while 150 / 190 = 0.79 stays in zone 3. A rate above the maximum stays in zone 5.
    const Case cases[] = {
        {0, 190, std::nullopt}, {100, 190, 1}, {114, 190, 2},  // 114/190 = 0.6 exactly
        {150, 190, 3},          {152, 190, 4}, {171, 190, 5}, {250, 190, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(hr_zone_of(c.bpm, c.max), c.zone) << c.bpm;
    EXPECT_EQ(hr_zone_name(1), "Recovery");
    EXPECT_EQ(hr_zone_name(5), "VO2 Max");
}

TEST(HrZones, RangesRoundAndNeverCollapse) {
    EXPECT_EQ(hr_zone_range_text(2, 190), "114\u2013133 bpm");
    EXPECT_EQ(hr_zone_range_text(5, 190), "171\u2013190 bpm");
    const ZoneRange tiny = hr_zone_range(1, 1);  // 0.5 → 1, 0.6 → 1: high is pushed to 2
    EXPECT_EQ(tiny.low, 1u);
    EXPECT_EQ(tiny.high, 2u);
}

// Bounds worked out by hand: M × tenths, halves rounded up (away from zero). Maximums like 165
// and 175 land exactly on a half, which binary fractions such as 0.7 would miss.
TEST(HrZones, RangesOfHalfwayMaximumsRoundUp) {
    struct Case {
        std::uint16_t max;
        int zone;
        std::uint32_t low;
        std::uint32_t high;
    };
    // The largest 16-bit maximum is here for the width of the arithmetic: 65535 × 9 = 589 815 no
    // longer fits 16 bits, so the product has to be formed in a wider type.
    const Case cases[] = {
        // 165: 82.5, 99, 115.5, 132, 148.5, 165
        {165, 1, 83, 99},
        {165, 2, 99, 116},
        {165, 3, 116, 132},
        {165, 4, 132, 149},
        {165, 5, 149, 165},
        // 175: 87.5, 105, 122.5, 140, 157.5, 175
        {175, 1, 88, 105},
        {175, 2, 105, 123},
        {175, 3, 123, 140},
        {175, 4, 140, 158},
        {175, 5, 158, 175},
        // 185: 92.5, 111, 129.5, 148, 166.5, 185
        {185, 1, 93, 111},
        {185, 3, 130, 148},
        {185, 4, 148, 167},
        // 145: 72.5, 87, 101.5, 116, 130.5, 145
        {145, 1, 73, 87},
        {145, 3, 102, 116},
        {145, 5, 131, 145},
        // 190: whole numbers throughout
        {190, 1, 95, 114},
        {190, 5, 171, 190},
        // 65535: 32767.5, 39321, 45874.5, 52428, 58981.5, 65535
        {65535, 1, 32768, 39321},
        {65535, 3, 45875, 52428},
        {65535, 5, 58982, 65535},
    };
    for (const Case& c : cases) {
        const ZoneRange r = hr_zone_range(c.zone, c.max);
        EXPECT_EQ(r.low, c.low) << "max " << c.max << ", zone " << c.zone;
        EXPECT_EQ(r.high, c.high) << "max " << c.max << ", zone " << c.zone;
    }
    EXPECT_EQ(hr_zone_range_text(3, 165), "116\u2013132 bpm");
}

}  // namespace
}  // namespace pelmora::core
