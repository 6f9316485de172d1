/*
 * Pins the exact bytes the control point encoders produce and the way replies are decoded. A
 * request is an opcode byte followed by its parameters; a reply starts with 0x80, then repeats the
 * request's opcode and gives a result code, which result_name turns into text.
 */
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
    // Two different bytes make the order visible: 0x1234 goes out as 0x34, then 0x12, low byte
    // first.
    EXPECT_EQ(encode_set_target_power(0x1234), (B{0x05, 0x34, 0x12}));
    EXPECT_EQ(encode_set_target_power(65535), (B{0x05, 0xFF, 0xFF}));
}

TEST(ControlPoint, IndoorBikeSimulationCarriesTheGradeInHundredthsOfAPercent) {
    // Wind 0, grade (sint16, 0.01 %), rolling resistance 0.004 (40 × 0.0001) and wind
    // resistance 0.51 kg/m (51 × 0.01).
    struct Case {
        std::int16_t hundredths;
        B bytes;
    };
    const std::vector<Case> cases = {
        {-1000, {0x11, 0x00, 0x00, 0x18, 0xFC, 40, 51}},  // −10 %: 0xFC18
        {0, {0x11, 0x00, 0x00, 0x00, 0x00, 40, 51}},
        {250, {0x11, 0x00, 0x00, 0xFA, 0x00, 40, 51}},   // 2.5 %
        {2000, {0x11, 0x00, 0x00, 0xD0, 0x07, 40, 51}},  // 20 %
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_set_indoor_bike_simulation(c.hundredths), c.bytes) << c.hundredths;
    }
}

TEST(ControlPoint, Responses) {
    EXPECT_EQ(parse_control_point_response(B{0x80, 0x05, 0x03}),
              (ControlPointResponse{0x05, 0x03}));
    // A byte after the result code does not spoil the reply; it is left out of the parsed value.
    EXPECT_EQ(parse_control_point_response(B{0x80, 0x11, 0x01, 0x00}),
              (ControlPointResponse{0x11, 0x01}));
    // Two bytes leave no room for the result code. The payload after it is long enough but does
    // not begin with 0x80.
    EXPECT_FALSE(parse_control_point_response(B{0x80, 0x05}).has_value());
    EXPECT_FALSE(parse_control_point_response(B{0x05, 0x05, 0x01}).has_value());
    EXPECT_EQ(result_name(0x03), "Invalid Parameter");
    EXPECT_EQ(result_name(0x02), "Op Code not supported");
    EXPECT_EQ(result_name(0x04), "Operation Failed");
    // A code without a name of its own still gives a text.
    EXPECT_EQ(result_name(0x09), "Reserved result code");
}

}  // namespace
}  // namespace pelmora::devices
