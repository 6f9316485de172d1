#include "core/ramp_test.hpp"

#include <gtest/gtest.h>

namespace pelmora::core {
namespace {

// Five minutes at 100 W, then 20 W more each minute.
TEST(RampStep, NamesTheStepItsWattsAndTheTimeToTheNextOne) {
    const struct {
        std::uint32_t at;
        std::uint32_t number;
        std::uint16_t watts, next_watts;
        std::uint32_t secs_to_next;
    } cases[] = {
        {0, 0, 100, 120, 300},     // warm-up starts
        {299, 0, 100, 120, 1},     // its last second
        {300, 1, 120, 140, 60},    // step 1 begins
        {359, 1, 120, 140, 1},     //
        {360, 2, 140, 160, 60},    //
        {1500, 21, 520, 540, 60},  // 20 minutes of steps: 100 + 21 × 20
    };
    for (const auto& c : cases) {
        const RampStep s = ramp_step_at(c.at);
        EXPECT_EQ(s.number, c.number) << c.at;
        EXPECT_EQ(s.watts, c.watts) << c.at;
        EXPECT_EQ(s.next_watts, c.next_watts) << c.at;
        EXPECT_EQ(s.secs_to_next, c.secs_to_next) << c.at;
    }
}

TEST(RampStep, AResultMoreThanFifteenPercentBelowTheFtpIsMuchLower) {
    // 85 % of 274 W is 232.9 W.
    EXPECT_TRUE(ramp_ftp_much_lower(128, 274));
    EXPECT_TRUE(ramp_ftp_much_lower(232, 274));
    EXPECT_FALSE(ramp_ftp_much_lower(233, 274));
    EXPECT_FALSE(ramp_ftp_much_lower(300, 274));
    EXPECT_FALSE(ramp_ftp_much_lower(0, 0));
}

}  // namespace
}  // namespace pelmora::core
