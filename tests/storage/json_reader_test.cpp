/*
 * Checks how JSON text is turned into values and then into typed fields. parse returns an empty
 * result for text that is not JSON, while object and the to_ readers throw ReadError when a parsed
 * value does not suit the field. A file can therefore parse and still have single entries refused.
 */
#include "storage/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pelmora::storage::json {
namespace {

TEST(Parse, RejectsTrailingTextAndNonJson) {
    for (const char* text : {"", "{", "{} x", "[1,]", "{\"a\":1,}", "NaN", "{'a':1}"}) {
        EXPECT_FALSE(parse(text)) << text;
    }
    EXPECT_TRUE(parse(" {\"a\": [1, 2.5, \"x\"]} \n"));
}

TEST(Parse, DeepNestingNeitherCrashesNorOverflows) {
    const std::size_t depth = 100000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    // A parser that called itself for each level could run out of stack here. The result is
    // destroyed at the end of the statement, so freeing the nested value is tested too.
    EXPECT_TRUE(parse(deep));
    EXPECT_FALSE(parse(std::string(depth, '{')));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    EXPECT_TRUE(parse(objects));
}

TEST(Parse, ARepeatedKeyRejectsOnlyItsObject) {
    // Parsing succeeds despite the repeated key. The error comes only when that object is read, so
    // its neighbour b stays usable.
    const auto value = parse(R"({"a": {"k": 1, "k": 2}, "b": {"k": 1}})");
    ASSERT_TRUE(value);
    EXPECT_NO_THROW(object((*value)["b"], "map"));
    try {
        object((*value)["a"], "map");
        FAIL() << "a repeated key was accepted";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "duplicate field `k`");
    }
}

TEST(FieldReaders, NumbersMustFitTheirType) {
    // The values sit on both sides of each limit, such as 65535 and 65536 for 16 bits.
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
    for (const char* bad :
         {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
}

}  // namespace
}  // namespace pelmora::storage::json
