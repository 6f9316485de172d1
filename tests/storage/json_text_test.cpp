/*
 * Covers both directions of the JSON text layer: numbers and whole values written as text, and
 * text parsed and read into typed fields. Writing must give exact, repeatable text from which a
 * float can be recovered unchanged. Reading works in two stages, where parse refuses text that is
 * not JSON and the field readers then throw ReadError for values of the wrong kind or size.
 */
#include "storage/json_reader.hpp"
#include "storage/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
    // The cases bracket the change of notation: 1e-6 and 1e12 are written out in full, 1e-7 and
    // 1e13 with an exponent. A whole number written out in full keeps ".0", so it still reads as a
    // float.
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
        // Reading as a double first matters for the smallest value, which std::stof can report as
        // out of range. Since -0.0 equals 0.0, only the text comparison above checks the sign of
        // zero.
        EXPECT_EQ(static_cast<float>(std::stod(c.text)), c.value) << c.text;
    }
}

TEST(FormatF32, NonFiniteHasNoJsonNumberForm) {
    EXPECT_EQ(format_f32(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "null");
}

TEST(DumpPretty, TwoSpacesKeysInOrderNoTrailingNewline) {
    Json value = Json::object();
    value["z"] = 1;
    // Holds an empty object and an empty array, which stay on one line even in the indented form.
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
    // The compact form differs only in spacing: key order, number form and escapes are the same.
    EXPECT_EQ(dump_compact(value),
              "{\"z\":1,\"a\":[{},[],true,null],\"f\":75.0,"
              "\"s\":\"quote \\\" backslash \\\\ tab \\t bell \\u0007 é\",\"n\":-5}");
    EXPECT_EQ(dump_pretty(Json::array()), "[]");
}

TEST(Parse, RejectsTrailingTextAndNonJson) {
    for (const char* text : {"", "{", "{} x", "[1,]", "{\"a\":1,}", "NaN", "{'a':1}"}) {
        EXPECT_FALSE(parse(text)) << text;
    }
    EXPECT_TRUE(parse(" {\"a\": [1, 2.5, \"x\"]} \n"));
}

TEST(Parse, DeepNestingNeitherCrashesNorOverflows) {
    const std::size_t depth = 100000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_TRUE(parse(deep));
    // Only opening braces: the second one stands where a key is required, so depth is not the
    // reason for the refusal.
    EXPECT_FALSE(parse(std::string(depth, '{')));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    EXPECT_TRUE(parse(objects));
}

TEST(Parse, ARepeatedKeyRejectsOnlyItsObject) {
    const auto value = parse(R"({"a": {"k": 1, "k": 2}, "b": {"k": 1}})");
    ASSERT_TRUE(value);
    EXPECT_NO_THROW(object((*value)["b"], "map"));
    // The message is checked as well as the type, because it has to name the repeated key.
    try {
        object((*value)["a"], "map");
        FAIL() << "a repeated key was accepted";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "duplicate field `k`");
    }
}

TEST(FieldReaders, NumbersMustFitTheirType) {
    // The later checks pick values by index. 4294967296 is one more than 32 bits can hold, so
    // to_u32 throws where to_u64 accepts it.
    const auto value = parse(R"([255, 256, -1, 1.0, "7", 65535, 65536, 4294967296, true])");
    ASSERT_TRUE(value);
    const Json& v = *value;
    EXPECT_EQ(to_u8(v[0]), 255);
    EXPECT_THROW(to_u8(v[1]), ReadError);
    EXPECT_THROW(to_u16(v[2]), ReadError);
    EXPECT_THROW(to_u16(v[3]), ReadError);  // a float is not an integer
    EXPECT_THROW(to_u16(v[4]), ReadError);
    EXPECT_EQ(to_u16(v[5]), 65535);
    EXPECT_THROW(to_u16(v[6]), ReadError);
    EXPECT_THROW(to_u32(v[7]), ReadError);
    EXPECT_EQ(to_u64(v[7]), 4294967296u);
    EXPECT_EQ(to_f32(v[0]), 255.0f);  // integers read as floats
    EXPECT_THROW(to_f32(v[4]), ReadError);
    EXPECT_THROW(to_bool(v[0]), ReadError);
    EXPECT_TRUE(to_bool(v[8]));
}

TEST(Utf8, ValidatesStrictly) {
    EXPECT_TRUE(is_valid_utf8("plain é 日本 🚴"));
    // The bad texts are a byte UTF-8 does not use, a sequence cut short, an overlong form, a
    // surrogate, a code point above U+10FFFF and a stray continuation byte.
    for (const char* bad :
         {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
}

}  // namespace
}  // namespace pelmora::storage::json
