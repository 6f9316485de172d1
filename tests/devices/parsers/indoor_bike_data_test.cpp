#include "devices/parsers/indoor_bike_data.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::devices {
namespace {

struct IndoorBikeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    IndoorBikeData expected;
};

class IndoorBikeDataTest : public ::testing::TestWithParam<IndoorBikeCase> {};

TEST_P(IndoorBikeDataTest, Parses) {
    const auto& c = GetParam();
    EXPECT_EQ(parse_indoor_bike(c.bytes), c.expected);
}

IndoorBikeData fields(std::optional<float> speed, std::optional<std::uint16_t> cadence,
                      std::optional<std::uint32_t> distance, std::optional<std::uint16_t> power) {
    return IndoorBikeData{speed, cadence, distance, power};
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, IndoorBikeDataTest,
    ::testing::Values(
        IndoorBikeCase{"Empty", {}, {}}, IndoorBikeCase{"OneByte", {0x44}, {}},
        // Speed is flagged present (bit 0 clear) but the payload ends after the flags.
        IndoorBikeCase{"FlagsOnly", {0x00, 0x00}, {}},
        IndoorBikeCase{"SpeedCadencePower",
                       {0x44, 0x00, 0xC4, 0x09, 0xB5, 0x00, 0xFA, 0x00},
                       fields(25.0f, 91, std::nullopt, 250)},
        // 120.01 km/h is dropped, later fields are still read at the same positions.
        IndoorBikeCase{"SpeedAboveLimit",
                       {0x44, 0x00, 0xE1, 0x2E, 0xB4, 0x00, 0xC8, 0x00},
                       fields(std::nullopt, 90, std::nullopt, 200)},
        IndoorBikeCase{"SpeedAtLimit", {0x00, 0x00, 0xE0, 0x2E}, fields(120.0f, {}, {}, {})},
        IndoorBikeCase{
            "PowerAboveLimit", {0x41, 0x00, 0xB9, 0x0B}, fields({}, {}, {}, std::nullopt)},
        IndoorBikeCase{"PowerAtLimit", {0x41, 0x00, 0xB8, 0x0B}, fields({}, {}, {}, 3000)},
        IndoorBikeCase{"NegativePower", {0x41, 0x00, 0xFF, 0xFF}, {}},
        IndoorBikeCase{"PowerOnly", {0x41, 0x00, 0xC8, 0x00}, fields({}, {}, {}, 200)},
        // 251 rpm (502 half-rpm) is implausible; 250 is kept; 0.5 rounds away from zero.
        IndoorBikeCase{"CadenceAboveLimit", {0x05, 0x00, 0xF6, 0x01}, {}},
        IndoorBikeCase{"CadenceAtLimit", {0x05, 0x00, 0xF4, 0x01}, fields({}, 250, {}, {})},
        IndoorBikeCase{"CadenceHalfRoundsUp", {0x05, 0x00, 0x01, 0x00}, fields({}, 1, {}, {})},
        IndoorBikeCase{"AverageSpeedSkipped",
                       {0x46, 0x00, 0xE8, 0x03, 0xFF, 0xFF, 0x64, 0x00, 0x64, 0x00},
                       fields(10.0f, 50, {}, 100)},
        IndoorBikeCase{"AverageCadenceSkipped",
                       {0x4D, 0x00, 0x64, 0x00, 0xFF, 0xFF, 0x96, 0x00},
                       fields({}, 50, {}, 150)},
        IndoorBikeCase{
            "Distance", {0x51, 0x00, 0x10, 0x27, 0x01, 0x2C, 0x01}, fields({}, {}, 0x012710, 300)},
        // Ends inside the distance field: no distance, and the power is not read from it.
        IndoorBikeCase{"DistanceCutShort", {0x51, 0x00, 0x10, 0x27}, {}},
        IndoorBikeCase{"DistanceCutShortOneByte",
                       {0x51, 0x00, 0x10, 0x27, 0x01, 0xC8},
                       fields({}, {}, 0x012710, std::nullopt)},
        // Bit 5: the resistance level moves the power two bytes further on.
        IndoorBikeCase{
            "ResistanceSkipped", {0x61, 0x00, 0x05, 0x00, 0xC8, 0x00}, fields({}, {}, {}, 200)},
        IndoorBikeCase{"NoResistance", {0x41, 0x00, 0x05, 0x00, 0xC8, 0x00}, fields({}, {}, {}, 5)},
        // High flag byte is never examined: heart rate etc. are not read.
        IndoorBikeCase{
            "HighFlagsIgnored", {0x41, 0xFF, 0x64, 0x00, 0x01, 0x02}, fields({}, {}, {}, 100)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmora::devices
