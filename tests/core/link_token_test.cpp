/*
 * Checks that new link tokens satisfy the validator and differ from each other, and that the
 * validator takes exactly 32 lowercase hex digits.
 */
#include "core/link_token.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelmora::core {
namespace {

TEST(LinkToken, ThirtyTwoHexDigitsFreshEachTime) {
    std::set<std::string> seen;
    // Every hex digit turns up somewhere: all 128 bits are random, not a fixed pattern.
    std::set<char> digits;
    for (int i = 0; i < 200; ++i) {
        const std::string token = new_link_token();
        EXPECT_TRUE(is_link_token(token)) << token;
        EXPECT_TRUE(seen.insert(token).second) << token << " came twice";
        digits.insert(token.begin(), token.end());
    }
    // 200 tokens give 6400 digits, so a random source missing one of the 16 values is practically
    // impossible.
    EXPECT_EQ(digits.size(), 16u);
}

TEST(LinkToken, WhatCountsAsOne) {
    struct Case {
        const char* text;
        bool token;
    };
    // The near misses each break one rule: upper case, 31 digits, 33 digits, a letter past f,
    // nothing at all, and a dashed UUID.
    for (const Case& c : std::initializer_list<Case>{
             {"0123456789abcdef0123456789abcdef", true},
             {"0123456789ABCDEF0123456789ABCDEF", false},
             {"0123456789abcdef0123456789abcde", false},
             {"0123456789abcdef0123456789abcdef0", false},
             {"0123456789abcdef0123456789abcdeg", false},
             {"", false},
             {"00000000-0000-4000-8000-000000000001", false},
         }) {
        EXPECT_EQ(is_link_token(c.text), c.token) << c.text;
    }
}

}  // namespace
}  // namespace pelmora::core
