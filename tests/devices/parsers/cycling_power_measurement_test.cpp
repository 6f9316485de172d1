/*
 * Checks how power and crank data are read from a payload of 16-bit flags, 16-bit power and then
 * optional fields, which push the crank data further back. Fewer than four bytes give no
 * measurement at all, while a truncated crank field costs only the crank sample.
 */
#include "devices/parsers/cycling_power_measurement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pelmora::devices {
namespace {

using B = std::vector<std::uint8_t>;

TEST(CyclingPowerMeasurement, ShortPayloadIsIgnored) {
    EXPECT_EQ(parse_cycling_power(B{}), std::nullopt);
    EXPECT_EQ(parse_cycling_power(B{0x00, 0x00, 0xC8}), std::nullopt);
}

TEST(CyclingPowerMeasurement, Fields) {
    struct Case {
        B bytes;
        CyclingPowerMeasurement expected;
    };
    // 0x0DAC is 3500 and leaves the power empty; 0x0BB8 is 3000 and is still kept. In flags 0x35,
    // bits 0, 2 and 4 add 1 + 2 + 6 bytes, so the crank data starts at offset 4 + 9 = 13.
    const std::vector<Case> cases = {
        {{0x00, 0x00, 0xC8, 0x00}, {200, std::nullopt}},
        {{0x00, 0x00, 0xAC, 0x0D}, {std::nullopt, std::nullopt}},  // 3500 W
        {{0x00, 0x00, 0xB8, 0x0B}, {3000, std::nullopt}},
        {{0x20, 0x00, 0xC8, 0x00, 0x0A, 0x00, 0x00, 0x04}, {200, CrankSample{10, 1024}}},
        {{0x20, 0x00, 0xC8, 0x00, 0x0A, 0x00, 0x00}, {200, std::nullopt}},  // crank cut short
        // Balance (1), torque (2) and wheel data (6) come before the crank data.
        {{0x35, 0x00, 0x64, 0x00, 0x32, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 0x07, 0x00, 0x00, 0x08},
         {100, CrankSample{7, 2048}}},
        {{0x35, 0x00, 0x64, 0x00, 0x32, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 0x07, 0x00, 0x00},
         {100, std::nullopt}},
        {{0x15, 0x00, 0x64, 0x00, 0x32, 0x01, 0x02, 1, 2, 3, 4, 5, 6, 0x07, 0x00, 0x00, 0x08},
         {100, std::nullopt}},  // crank flag clear
    };
    for (const auto& c : cases) EXPECT_EQ(parse_cycling_power(c.bytes), c.expected);
}

}  // namespace
}  // namespace pelmora::devices
