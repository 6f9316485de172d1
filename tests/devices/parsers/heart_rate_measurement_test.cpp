#include "devices/parsers/heart_rate_measurement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pelmora::devices {
namespace {

using B = std::vector<std::uint8_t>;

TEST(HeartRateMeasurement, Values) {
    struct Case {
        B bytes;
        std::optional<std::uint16_t> expected;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{0x00}, std::nullopt},
        {{0x00, 0x00}, std::nullopt},  // no skin contact
        {{0x00, 0x48}, 72},
        {{0x16, 0x48, 0x10, 0x03}, 72},  // contact bits and RR intervals are not read
        {{0x00, 0xFA}, 250},
        {{0x00, 0xFB}, std::nullopt},
        {{0x01, 0x48}, std::nullopt},  // 16-bit flag with only 2 bytes
        {{0x01, 0xFA, 0x00}, 250},
        {{0x01, 0x01, 0x00}, 1},
        {{0x01, 0xFB, 0x00}, std::nullopt},
        {{0x01, 0x48, 0x01}, std::nullopt},  // 328 bpm
    };
    for (const auto& c : cases) EXPECT_EQ(parse_heart_rate(c.bytes), c.expected);
}

}  // namespace
}  // namespace pelmora::devices
