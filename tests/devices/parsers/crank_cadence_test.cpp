/*
 * Checks how cadence is derived from successive crank samples, each a running revolution count and
 * an event time in 1/1024 s. The state handed to each call keeps the previous sample and the last
 * accepted rpm, so a first sample can only prime it.
 */
#include "devices/parsers/crank_cadence.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace pelmora::devices {
namespace {

TEST(CrankCadence, FirstSampleGivesNothing) {
    CrankCadenceState state;
    EXPECT_EQ(update_crank_cadence(state, {10, 1000}), std::nullopt);
    EXPECT_EQ(state.previous, (CrankSample{10, 1000}));
}

TEST(CrankCadence, OneRevolutionPerSecondIsSixty) {
    CrankCadenceState state;
    update_crank_cadence(state, {10, 1000});
    // One revolution in 2024 − 1000 = 1024 ticks, which is one second, gives 60 rpm.
    EXPECT_EQ(update_crank_cadence(state, {11, 2024}), 60.0f);
}

TEST(CrankCadence, CountersWrapAround) {
    CrankCadenceState state;
    // The next time is 66024 − 65536 = 488, so the difference has to be taken modulo 65536 to give
    // 1024.
    update_crank_cadence(state, {65535, 65000});
    // Revolutions 65535 -> 0 is one revolution; time wraps by 1024 ticks as well.
    EXPECT_EQ(update_crank_cadence(state, {0, static_cast<std::uint16_t>(65000 + 1024)}), 60.0f);
}

TEST(CrankCadence, UnchangedCounterKeepsLastValid) {
    CrankCadenceState state;
    update_crank_cadence(state, {10, 1000});
    EXPECT_EQ(update_crank_cadence(state, {10, 2000}), std::nullopt);  // nothing valid yet
    // Two revolutions in 3024 − 2000 = 1024 ticks. The unchanged sample before it must therefore
    // have replaced the stored one.
    EXPECT_EQ(update_crank_cadence(state, {12, 3024}), 120.0f);
    EXPECT_EQ(update_crank_cadence(state, {12, 4000}), 120.0f);  // rider stopped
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
    // Again 251 revolutions in 62464 − 1024 = 61440 ticks, but here an earlier 60 rpm is there to
    // fall back on.
    EXPECT_EQ(update_crank_cadence(state, {252, 62464}), 60.0f);
    EXPECT_EQ(state.last_valid_rpm, 60.0f);
}

}  // namespace
}  // namespace pelmora::devices
