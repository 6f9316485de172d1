// The keyring's text for a Strava account: read back as written, and nothing else taken.
#include "strava/account_secret.hpp"

#include <gtest/gtest.h>

namespace pelmora::strava {
namespace {

TEST(StravaAccountSecret, ReadsBackWhatItWrote) {
    const AccountSecret secret{"c0ffee5ecret", Tokens{"acc-1", "ref-1", 1781600000}};
    EXPECT_EQ(read_secret_text(secret_text(secret)), secret);
    const AccountSecret built_in{"", Tokens{"acc-2", "ref-2", 0}};
    EXPECT_EQ(read_secret_text(secret_text(built_in)), built_in);
}

TEST(StravaAccountSecret, TakesNothingElse) {
    for (const char* text : {"", "an intervals.icu key", "torvel-strava-1\ns\na\nr",
                             "torvel-strava-1\ns\na\nr\nsoon", "torvel-strava-2\ns\na\nr\n1"}) {
        EXPECT_EQ(read_secret_text(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace pelmora::strava
