/*
 * Checks the decoding of a trainer's supported power and inclination ranges and the clamping of
 * requested values into them. A range is a minimum, a maximum and a step, each 16 bits with the
 * low byte first. A payload that is too short or has its minimum above its maximum gives no range,
 * and clamping without a range returns the request unchanged.
 */
#include "devices/parsers/supported_ranges.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::devices {
namespace {

using B = std::vector<std::uint8_t>;

TEST(SupportedRanges, PowerRange) {
    struct Case {
        B bytes;
        std::optional<PowerRange> range;
    };
    const std::vector<Case> cases = {
        {{0x00, 0x00, 0xDC, 0x05, 0x01, 0x00}, PowerRange{0, 1500, 1}},
        {{0x19, 0x00, 0xD0, 0x07, 0x05, 0x00}, PowerRange{25, 2000, 5}},
        {{0x19, 0x00, 0xD0, 0x07, 0x05, 0x00, 0xAA}, PowerRange{25, 2000, 5}},  // longer: fine
        {{0x19, 0x00, 0xD0, 0x07, 0x05}, std::nullopt},                         // short
        {{}, std::nullopt},
        {{0xE8, 0x03, 0x64, 0x00, 0x01, 0x00}, std::nullopt},  // 1000 above 100
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(parse_supported_power_range(cases[i].bytes), cases[i].range) << "case " << i;
    }
}

TEST(SupportedRanges, InclinationRangeIsKeptInHundredths) {
    struct Case {
        B bytes;
        std::optional<InclinationRange> range;
    };
    // The limits are signed: 0xFF9C is −100 tenths, so −1000 hundredths, and 0x0096 is 150 tenths,
    // so 1500. Read as unsigned, 0xFF9C would be 65436 and the range would be refused as reversed.
    const std::vector<Case> cases = {
        // −10.0 … +15.0 % in 0.5 % steps (tenths on the wire).
        {{0x9C, 0xFF, 0x96, 0x00, 0x05, 0x00}, InclinationRange{-1000, 1500, 50}},
        // −20.0 … +20.0 % in 0.1 %.
        {{0x38, 0xFF, 0xC8, 0x00, 0x01, 0x00}, InclinationRange{-2000, 2000, 10}},
        {{0x9C, 0xFF, 0x96, 0x00}, std::nullopt},
        {{0x96, 0x00, 0x9C, 0xFF, 0x05, 0x00}, std::nullopt},  // minimum above maximum
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(parse_supported_inclination_range(cases[i].bytes), cases[i].range)
            << "case " << i;
    }
}

TEST(SupportedRanges, Clamping) {
    const PowerRange power{50, 800, 1};
    EXPECT_EQ(clamp_power(1200, power), 800);
    EXPECT_EQ(clamp_power(0, power), 50);
    EXPECT_EQ(clamp_power(333, power), 333);
    EXPECT_EQ(clamp_power(1200, std::nullopt), 1200);
    // A negative minimum cannot be a target: 0 W is the least.
    EXPECT_EQ(clamp_power(0, PowerRange{-100, 400, 1}), 0);

    // Unlike power, a grade may be negative, so its lower limit is not raised to zero: −1000
    // becomes −500.
    const InclinationRange grade{-500, 1000, 50};
    EXPECT_EQ(clamp_grade(2000, grade), 1000);
    EXPECT_EQ(clamp_grade(-1000, grade), -500);
    EXPECT_EQ(clamp_grade(250, grade), 250);
    EXPECT_EQ(clamp_grade(-1000, std::nullopt), -1000);
}

}  // namespace
}  // namespace pelmora::devices
