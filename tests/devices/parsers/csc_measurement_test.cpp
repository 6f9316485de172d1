/*
 * Checks that the crank sample is found in a payload whose first byte holds flags: bit 0 announces
 * six bytes of wheel data, bit 1 four bytes of crank data behind them. Crank data that is cut
 * short gives nullopt, not a partial sample.
 */
#include "devices/parsers/csc_measurement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pelmora::devices {
namespace {

using B = std::vector<std::uint8_t>;

TEST(CscMeasurement, CrankSample) {
    struct Case {
        B bytes;
        std::optional<CrankSample> expected;
    };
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

}  // namespace
}  // namespace pelmora::devices
