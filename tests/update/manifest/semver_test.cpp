/*
 * Checks the parser, printer and ordering of semantic versions. Tests that need a valid version go
 * through a small helper, while the acceptance and refusal tests call parse_semver directly so
 * that they can look at the result and the error text. Ordering is checked on ladders written from
 * lowest to highest, so an entry's index is its rank.
 */
#include "update/manifest/semver.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::update {
namespace {

// A refused text is recorded as a non-fatal failure and replaced by a default SemVer, so the
// calling test runs on without reading an empty result.
SemVer v(std::string_view text) {
    auto parsed = parse_semver(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemVer{});
}

TEST(SemVer, ReadsEveryPart) {
    const SemVer version = v("1.22.333-beta.11.x-y+build.007");
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 22u);
    EXPECT_EQ(version.patch, 333u);
    EXPECT_EQ(version.pre_release, (std::vector<std::string>{"beta", "11", "x-y"}));
    EXPECT_EQ(version.build, (std::vector<std::string>{"build", "007"}));
}

TEST(SemVer, AcceptsWhatTheGrammarAllows) {
    // 18446744073709551615 is 2^64 - 1, the largest major number accepted. In 1.2.3-- the second
    // hyphen is itself the identifier. Leading zeros pass in build metadata (+001) but not in a
    // numeric pre-release identifier (-01).
    for (const char* text :
         {"0.0.0", "0.1.3", "18446744073709551615.0.0", "1.2.3-0", "1.2.3-0a", "1.2.3--",
          "1.0.0-alpha-1", "1.2.3+001", "1.2.3+-.x", "1.0.0-rc.1+build.5"}) {
        const auto parsed = parse_semver(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(to_string(*parsed), text);
    }
}

TEST(SemVer, RefusesAnythingElse) {
    const char* const refused[] = {
        "",        "0.1",        "1.0",        "v0.1.4",       "V1.2.3",   "1",
        "1.2.3.4", "01.2.3",     "1.02.3",     "1.2.03",       "1.2.3-01", "1.2.3-",
        "1.2.3+",  "1.2.3-a..b", "1.2.3+a..b", "1.2.3-a.",     " 1.2.3",   "1.2.3 ",
        "1.2.-3",  "1.2.3-a_b",  "1.2.3+a+b",  "1.2.3-\u00e9", "-1.2.3",   "1..3",
        "1.2.3\t", "a.b.c"};
    for (const char* text : refused) {
        std::string error;
        EXPECT_FALSE(parse_semver(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    EXPECT_FALSE(parse_semver("18446744073709551616.0.0"));  // 2^64
}

// Each version is lower than the next one.
TEST(SemVer, OrdersAsSemanticVersioningSaysWithBuildMetadataLast) {
    const std::vector<std::vector<const char*>> ladders = {
        // The pre-release ladder of the Semantic Versioning 2.0.0 text, 11.
        {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
         "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
        // Its ladder of plain versions, and numbers compared as numbers.
        {"1.0.0", "2.0.0", "2.1.0", "2.1.1", "2.1.9", "2.1.10", "2.10.0", "10.0.0"},
        // Numeric identifiers numerically and below alphanumeric ones; ASCII order for those.
        {"1.0.0-2", "1.0.0-10", "1.0.0-99999999999999999999", "1.0.0-A", "1.0.0-a", "1.0.0-a-",
         "1.0.0-b"},
        // Build metadata only when everything else is equal: none is lowest.
        {"0.1.3-rc.1", "0.1.3-rc.1+9", "0.1.3", "0.1.3+1", "0.1.3+1.0", "0.1.3+01", "0.1.3+2",
         "0.1.3+10", "0.1.3+a", "0.1.3+b", "0.1.4-beta.1", "0.1.4"},
    };
    for (const auto& ladder : ladders) {
        for (std::size_t i = 0; i < ladder.size(); ++i) {
            for (std::size_t j = 0; j < ladder.size(); ++j) {
                // Each pair is checked in both directions, and i == j demands equality. In the
                // first ladder i = 2 and j = 5 give less, so 1.0.0-alpha.beta must sort below
                // 1.0.0-beta.11.
                const auto expected = i <=> j;
                EXPECT_EQ(v(ladder[i]) <=> v(ladder[j]), expected)
                    << ladder[i] << " against " << ladder[j];
            }
        }
    }
}

TEST(SemVer, EqualOnlyForTheSameText) {
    EXPECT_EQ(v("0.1.3+1") <=> v("0.1.3+1"), std::strong_ordering::equal);
    // 01 and 1 have the same numeric value, so the ordering needs a tie-break to keep the two
    // texts apart.
    EXPECT_NE(v("0.1.3+01") <=> v("0.1.3+1"), std::strong_ordering::equal);
    EXPECT_EQ(v("1.0.0-rc.1") <=> v("1.0.0-rc.1"), std::strong_ordering::equal);
}

}  // namespace
}  // namespace pelmora::update
