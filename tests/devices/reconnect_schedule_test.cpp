/*
 * Checks the wait before each reconnect attempt, with attempts counted from zero.
 */
#include "devices/reconnect_schedule.hpp"

#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using namespace std::chrono_literals;

TEST(ReconnectSchedule, AtOnceThenOneTwoFiveTenThenEveryTen) {
    const std::chrono::milliseconds expected[] = {0s, 1s, 2s, 5s, 10s, 10s, 10s};
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        EXPECT_EQ(reconnect_delay(n), expected[n]) << "attempt " << n;
    }
    // However large the attempt number, the delay has to stay at the last step.
    EXPECT_EQ(reconnect_delay(1'000'000), 10s);
}

}  // namespace
}  // namespace pelmora::devices
