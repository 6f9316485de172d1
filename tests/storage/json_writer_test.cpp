/*
 * Checks the text the JSON writer produces, for single floats and for whole values in indented and
 * compact form. The expected strings are compared character by character, so a change in spacing,
 * key order, escaping or number notation fails here.
 */
#include "storage/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace pelmora::storage::json {
namespace {

TEST(FormatF32, ShortestRoundTripWithADecimalPoint) {
    struct Case {
        float value;
        const char* text;
    };
    // 1.0f / 3.0f needs eight digits to be told apart from its neighbouring floats, while 0.1f
    // needs only one.
    const std::vector<Case> cases = {
        {75.0f, "75.0"},
        {68.5f, "68.5"},
        {0.1f, "0.1"},
        {20.5f, "20.5"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {-3.25f, "-3.25"},
        {1.0f / 3.0f, "0.33333334"},
        {123456.79f, "123456.79"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e13"},
        {1.25e20f, "1.25e20"},
        {16777216.0f, "16777216.0"},
        {std::numeric_limits<float>::max(), "3.4028235e38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_f32(c.value), c.text);
        // Shows that the short text loses nothing: parsed and narrowed to float, it gives the same
        // value.
        EXPECT_EQ(static_cast<float>(std::stod(c.text)), c.value) << c.text;
    }
}

TEST(FormatF32, NonFiniteHasNoJsonNumberForm) {
    // JSON has no way to write NaN or infinity, so null keeps the output parseable, but the value
    // itself is lost.
    EXPECT_EQ(format_f32(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "null");
}

TEST(DumpPretty, TwoSpacesKeysInOrderNoTrailingNewline) {
    Json value = Json::object();
    // The keys are added out of alphabetical order on purpose: sorted output would put "a" before
    // "z".
    value["z"] = 1;
    value["a"] = Json::array({Json::object(), Json::array(), true, nullptr});
    value["f"] = 75.0f;
    value["s"] = "quote \" backslash \\ tab \t bell \x07 é";
    value["n"] = -5;
    EXPECT_EQ(dump_pretty(value),
              "{\n"
              "  \"z\": 1,\n"
              "  \"a\": [\n"
              "    {},\n"
              "    [],\n"
              "    true,\n"
              "    null\n"
              "  ],\n"
              "  \"f\": 75.0,\n"
              "  \"s\": \"quote \\\" backslash \\\\ tab \\t bell \\u0007 é\",\n"
              "  \"n\": -5\n"
              "}");
    EXPECT_EQ(dump_compact(value),
              "{\"z\":1,\"a\":[{},[],true,null],\"f\":75.0,"
              "\"s\":\"quote \\\" backslash \\\\ tab \\t bell \\u0007 é\",\"n\":-5}");
    EXPECT_EQ(dump_pretty(Json::array()), "[]");
}

}  // namespace
}  // namespace pelmora::storage::json
