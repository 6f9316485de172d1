/*
 * Exercises the simulated trainer directly, with no central in between. Bytes written to the
 * control point come back as a response and change the state held in the model, while stepping it
 * forward feeds an encoded measurement. The response checks depend on their order: a power target
 * is refused until opcode 0x00 has been accepted by the same model. The measurement is checked by
 * decoding it with the regular parser.
 */
#include "devices/central/sim/sim_trainer_model.hpp"
#include "devices/parsers/indoor_bike_data.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pelmora::devices {
namespace {

using central::sim::SimTrainerModel;

TEST(SimTrainerModel, ControlPointResponses) {
    SimTrainerModel model(7);
    using B = std::vector<std::uint8_t>;
    EXPECT_EQ(model.control_point(B{0x05, 0xC8, 0x00}), (B{0x80, 0x05, 0x05}));  // no control yet
    EXPECT_EQ(model.control_point(B{0x00}), (B{0x80, 0x00, 0x01}));
    EXPECT_EQ(model.control_point(B{0x05, 0xC8, 0x00}), (B{0x80, 0x05, 0x01}));
    // The value is sent low byte first: C8 00 is 0x00C8, or 200.
    EXPECT_EQ(model.target_w(), 200);
    EXPECT_EQ(model.control_point(B{0x05, 0xC8}), (B{0x80, 0x05, 0x03}));
    EXPECT_EQ(model.control_point(B{0x08, 0x01}), (B{0x80, 0x08, 0x01}));
    EXPECT_TRUE(model.stopped());
    EXPECT_EQ(model.control_point(B{0x42}), (B{0x80, 0x42, 0x02}));
}

TEST(SimTrainerModel, IndoorBikeDataParsesBack) {
    SimTrainerModel model(3);
    model.control_point(std::vector<std::uint8_t>{0x00});
    model.control_point(std::vector<std::uint8_t>{0x05, 0xFA, 0x00});
    for (int i = 0; i < 40; ++i) model.step(0.25);
    const auto parsed = parse_indoor_bike(model.indoor_bike_data());
    ASSERT_TRUE(parsed.power_w && parsed.cadence_rpm && parsed.speed_kmh && parsed.distance_m);
    EXPECT_NEAR(*parsed.power_w, model.power_w(), 1);
    EXPECT_NEAR(*parsed.speed_kmh, model.speed_kmh(), 0.01);
    // The cast drops the fraction, so a model at 41.9 must read back as 41.
    EXPECT_EQ(*parsed.distance_m, static_cast<std::uint32_t>(model.distance_m()));
}

}  // namespace
}  // namespace pelmora::devices
