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

}  // namespace
}  // namespace pelmora::core
