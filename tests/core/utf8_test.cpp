// UTF-8 sequences one at a time and whole texts: the checks storage and the companion share.
#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace pelmora::core {
namespace {

TEST(Utf8, SequenceLengths) {
    EXPECT_EQ(utf8_sequence_length(""), 0u);
    EXPECT_EQ(utf8_sequence_length("a"), 1u);
    EXPECT_EQ(utf8_sequence_length("\u00e9x"), 2u);
    EXPECT_EQ(utf8_sequence_length("\u65e5"), 3u);
    EXPECT_EQ(utf8_sequence_length("\U0001F6B4"), 4u);
    for (std::string_view bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                 "\xE6\x97", "\x80", "\xFF"}) {
        EXPECT_EQ(utf8_sequence_length(bad), 0u) << bad;
    }
}

TEST(Utf8, WholeTexts) {
    EXPECT_TRUE(is_utf8("plain \u00e9 \u65e5\u672c \U0001F6B4"));
    EXPECT_EQ(invalid_utf8_at("abc\xC3("), 3u);
    EXPECT_FALSE(is_utf8("caf\xE9"));
}

}  // namespace
}  // namespace pelmora::core
