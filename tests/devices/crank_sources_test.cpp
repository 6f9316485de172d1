/*
 * Follows crank data from raw notification bytes to a cadence. Two parsers, one for each
 * measurement format, produce the same kind of sample: a revolution count and an event time in
 * ticks of 1/1024 s. The cadence function compares each sample with the one kept in the caller's
 * state, so samples must be passed in the order they arrive. That state also holds the last valid
 * cadence, which is returned when a new pair gives no usable rate.
 */
#include "devices/parsers/crank_cadence.hpp"
#include "devices/parsers/csc_measurement.hpp"
#include "devices/parsers/cycling_power_measurement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::devices {
namespace {

using B = std::vector<std::uint8_t>;

// Flags and power take two bytes each, so the three-byte payload ends in the middle of the power
// value.
TEST(CyclingPowerMeasurement, ShortPayloadIsIgnored) {
    EXPECT_EQ(parse_cycling_power(B{}), std::nullopt);
    EXPECT_EQ(parse_cycling_power(B{0x00, 0x00, 0xC8}), std::nullopt);
}

TEST(CyclingPowerMeasurement, Fields) {
    struct Case {
        B bytes;
        CyclingPowerMeasurement expected;
    };
    // Power is in bytes 2 and 3, low byte first: B8 0B is 3000 and is kept, AC 0D is 3500 and is
    // dropped. Flags 0x35 announce every optional field used here, so the crank data starts at
    // byte 4 + 1 + 2 + 6 = 13.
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

TEST(CscMeasurement, CrankSample) {
    struct Case {
        B bytes;
        std::optional<CrankSample> expected;
    };
    // Flag bit 0 announces six bytes of wheel data and bit 1 four bytes of crank data behind them.
    // With 0x03 the crank sample therefore starts at byte 7.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{0x02}, std::nullopt},
        {{0x02, 0x05, 0x00, 0x00, 0x04}, CrankSample{5, 1024}},
        {{0x02, 0x05, 0x00, 0x00}, std::nullopt},
        {{0x01, 1, 2, 3, 4, 5, 6}, std::nullopt},  // wheel data only
        {{0x03, 1, 2, 3, 4, 5, 6, 0x05, 0x00, 0x00, 0x04}, CrankSample{5, 1024}},
        {{0x03, 1, 2, 3, 4, 5, 6, 0x05, 0x00, 0x00}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_csc_measurement(c.bytes), c.expected);
}

TEST(CrankCadence, FirstSampleGivesNothing) {
    CrankCadenceState state;
    EXPECT_EQ(update_crank_cadence(state, {10, 1000}), std::nullopt);
    EXPECT_EQ(state.previous, (CrankSample{10, 1000}));
}

TEST(CrankCadence, OneRevolutionPerSecondIsSixty) {
    CrankCadenceState state;
    update_crank_cadence(state, {10, 1000});
    EXPECT_EQ(update_crank_cadence(state, {11, 2024}), 60.0f);
}

TEST(CrankCadence, CountersWrapAround) {
    CrankCadenceState state;
    update_crank_cadence(state, {65535, 65000});
    // Revolutions 65535 -> 0 is one revolution; time wraps by 1024 ticks as well.
    EXPECT_EQ(update_crank_cadence(state, {0, static_cast<std::uint16_t>(65000 + 1024)}), 60.0f);
}

TEST(CrankCadence, UnchangedCounterKeepsLastValid) {
    CrankCadenceState state;
    update_crank_cadence(state, {10, 1000});
    EXPECT_EQ(update_crank_cadence(state, {10, 2000}), std::nullopt);  // nothing valid yet
    // The unchanged sample still became the previous one: 2 revolutions in 3024 - 2000 = 1024
    // ticks are 120 rpm. Measured from tick 1000 the result would be about 61.
    EXPECT_EQ(update_crank_cadence(state, {12, 3024}), 120.0f);
    EXPECT_EQ(update_crank_cadence(state, {12, 4000}), 120.0f);  // rider stopped
    // One more revolution in zero ticks has no rate, as it would mean dividing by zero.
    EXPECT_EQ(update_crank_cadence(state, {13, 4000}), 120.0f);  // time unchanged
}

TEST(CrankCadence, ImplausibleCadenceKeepsLastValid) {
    CrankCadenceState state;
    update_crank_cadence(state, {0, 0});
    EXPECT_EQ(update_crank_cadence(state, {1, 1024}), 60.0f);
    // 251 revolutions in 60 s worth of ticks is 251 rpm: not taken.
    CrankCadenceState fresh;
    update_crank_cadence(fresh, {0, 0});
    EXPECT_EQ(update_crank_cadence(fresh, {251, 61440}), std::nullopt);
    // Again 251 revolutions in 61440 ticks, but this state already holds a valid 60, which is
    // returned where the fresh state had nothing to give.
    EXPECT_EQ(update_crank_cadence(state, {252, 62464}), 60.0f);
    EXPECT_EQ(state.last_valid_rpm, 60.0f);
}

}  // namespace
}  // namespace pelmora::devices
