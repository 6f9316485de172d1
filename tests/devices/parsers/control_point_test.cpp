#include "devices/parsers/control_point.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::devices {
namespace {

using B = std::vector<std::uint8_t>;

TEST(ControlPoint, Messages) {
    EXPECT_EQ(encode_request_control(), B{0x00});
    EXPECT_EQ(encode_start_or_resume(), B{0x07});
    EXPECT_EQ(encode_stop(), (B{0x08, 0x01}));
    EXPECT_EQ(encode_set_target_power(250), (B{0x05, 0xFA, 0x00}));
    EXPECT_EQ(encode_set_target_power(0x1234), (B{0x05, 0x34, 0x12}));
    EXPECT_EQ(encode_set_target_power(65535), (B{0x05, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace pelmora::devices
