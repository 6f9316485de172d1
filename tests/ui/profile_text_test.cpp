/*
 * Calls the profile page's text and rounding helpers directly, without an app or a window. Each
 * takes plain values and gives back a label, a rounded weight or a refusal, so the tests share no
 * state and can run in any order.
 */
#include "ui/profile_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace pelmora::ui {
namespace {

TEST(ProfileText, AvatarColourNamesAndTooltips) {
    const char* names[] = {"Orange", "Cyan", "Green", "Red", "Purple", "Gold", "Mint", "Sand"};
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(avatar_color_name(i), names[i]);
    EXPECT_EQ(avatar_color_name(9), "Cyan");  // numbers wrap like the colours
    EXPECT_EQ(swatch_tooltip(6, true), "Mint \u2014 selected");
    EXPECT_EQ(swatch_tooltip(7, false), "Sand \u2014 click to select");
}

// Rounds to the nearest half first, with 72.75 going up to 73.0, and then limits to 30-200 kg:
// 200.4 is nearest to 200.5 and ends at 200.
TEST(ProfileText, WeightsLandOnHalfKilograms) {
    const std::pair<float, float> cases[] = {
        {72.3f, 72.5f}, {72.2f, 72.0f},   {72.75f, 73.0f}, {80.0f, 80.0f},
        {29.9f, 30.0f}, {200.4f, 200.0f}, {-5.0f, 30.0f},
    };
    for (auto [in, out] : cases) EXPECT_FLOAT_EQ(weight_step(in), out) << in;
}

// The range is judged after rounding to tenths: 2.96 counts as 3.0 and passes. Rounding alone does
// not limit, so -8 stays -8.
TEST(ProfileText, BikeWeightsFromThreeToThirtyKilogramsOnTenths) {
    const char* refusal = "Bike weight must be between 3 and 30 kg";
    const std::tuple<float, float, const char*> cases[] = {
        {8.0f, 8.0f, nullptr},    {7.34f, 7.3f, nullptr}, {2.96f, 3.0f, nullptr},
        {30.04f, 30.0f, nullptr}, {2.9f, 2.9f, refusal},  {30.1f, 30.1f, refusal},
        {-8.0f, -8.0f, refusal},
    };
    for (auto [in, step, problem] : cases) {
        EXPECT_FLOAT_EQ(bike_weight_step(in), step) << in;
        EXPECT_EQ(bike_weight_problem(in),
                  problem ? std::optional<std::string>(problem) : std::nullopt)
            << in;
    }
    // NaN compares false with everything, so a check for "below 3 or above 30" alone would let it
    // through.
    EXPECT_EQ(bike_weight_problem(std::numeric_limits<float>::quiet_NaN()), refusal);
    EXPECT_EQ(bike_weight_problem(std::numeric_limits<float>::infinity()), refusal);
}

TEST(ProfileText, SexLabels) {
    EXPECT_EQ(sex_label(storage::Sex::Male), "Male");
    EXPECT_EQ(sex_label(storage::Sex::Female), "Female");
    EXPECT_EQ(sex_label(storage::Sex::Other), "Other");
}

}  // namespace
}  // namespace pelmora::ui
