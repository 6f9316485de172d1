// The repeated-key finder fed as a parser feeds it, and the type words of the error texts.
#include "json_reading/json_reading.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pelmora::json_reading {
namespace {

TEST(RepeatedKeys, EachObjectKeepsItsOwnKeys) {
    RepeatedKeys keys;
    keys.object_start();  // {"a": {"a": 1, "b": 2, "b": 3, "a": 4}, "c": 5}
    keys.key("a");
    keys.object_start();
    keys.key("a");
    keys.key("b");
    keys.key("b");
    keys.key("a");
    EXPECT_EQ(keys.object_end(), std::optional<std::string>("b"));  // the first repeat
    keys.key("c");
    EXPECT_EQ(keys.object_end(), std::nullopt);
    EXPECT_EQ(keys.object_end(), std::nullopt);  // more closings than openings
}

// A parser's value as far as the tracker sees it.
struct FakeValue {
    std::string text;
    bool object = false;
    std::map<std::string, std::string> members;

    template <class T>
    const std::string& get_ref() const {
        return text;
    }
    bool is_object() const { return object; }
    std::string& operator[](const char* key) { return members[key]; }
};

enum class FakeEvent { object_start, key, object_end, value };

TEST(RepeatedKeys, AsAParserCallbackMarksTheObject) {
    RepeatedKeys keys;
    FakeValue none;
    EXPECT_TRUE(keys.track(FakeEvent::object_start, none, "mark"));
    for (const char* k : {"x", "y", "x"}) {
        FakeValue key{k, false, {}};
        EXPECT_TRUE(keys.track(FakeEvent::key, key, "mark"));
        EXPECT_TRUE(keys.track(FakeEvent::value, none, "mark"));
    }
    FakeValue closed{"", true, {}};
    EXPECT_TRUE(keys.track(FakeEvent::object_end, closed, "mark"));
    EXPECT_EQ(closed.members["mark"], "x");
}

TEST(TypeWords, AsTheErrorTextsSayThem) {
    EXPECT_EQ(type_word("null", false), "null");
    EXPECT_EQ(type_word("boolean", false), "boolean");
    EXPECT_EQ(type_word("string", false), "string");
    EXPECT_EQ(type_word("array", false), "sequence");
    EXPECT_EQ(type_word("object", false), "map");
    EXPECT_EQ(type_word("number", true), "floating point");
    EXPECT_EQ(type_word("number", false), "integer");
}

}  // namespace
}  // namespace pelmora::json_reading
