/*
 * Checks the values a rider profile works out for itself: the defaults and id from create, the
 * initial taken from the name, and the age and maximum heart rate in use. The current year is
 * passed in as an optional, so the results do not depend on the day the tests run.
 */
#include "storage/rider_profile.hpp"
#include "support/uuid_v4.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

TEST(RiderProfile, CreateGivesDefaultsAndAFreshId) {
    const RiderProfile a = RiderProfile::create("  Anna ");
    const RiderProfile b = RiderProfile::create("");
    EXPECT_EQ(a.name, "  Anna ");  // stored exactly as given
    EXPECT_EQ(b.name, "");
    EXPECT_TRUE(testing::is_uuid_v4(a.id)) << a.id;
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.avatar_id, 0);
    EXPECT_EQ(a.ftp, 200);
    EXPECT_EQ(a.weight_kg, 75.0f);
    EXPECT_EQ(a.height_cm, 175);
    EXPECT_EQ(a.sex, Sex::Male);
    EXPECT_FALSE(a.birth_year);
    EXPECT_FALSE(a.max_hr_bpm);
}

// initial() passes over everything that is not a letter or digit, upper-cases the first one that
// is, and gives "?" when there is none. The result is UTF-8 text rather than one char: it can take
// several bytes, or become two letters as with the sharp s.
TEST(RiderProfile, InitialIsTheFirstAlphanumericUpperCased) {
    struct Case {
        const char* name;
        const char* initial;
    };
    const std::vector<Case> cases = {
        {"  anna", "A"},
        {"\xc3\x9f"
         "ven",
         "SS"},  // the German sharp s
        {"-", "?"},
        {"", "?"},
        {"...9lives", "9"},
        {"\xc3\xa9lise", "\xc3\x89"},                                   // é -> É
        {"\xe2\x80\x94 \xd0\xb6\xd0\xb5\xd0\xbd\xd1\x8f", "\xd0\x96"},  // "— женя" -> Ж
        {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5"},                   // CJK has no case
        {"\xef\xac\x81sh", "FI"},                    // the fi ligature upper-cases to two letters
        {"\xc2\xbd", "\xc2\xbd"},                    // ½ is a number (No)
        {"\xff\xfe zoe", "Z"},                       // stray bytes are skipped
        {"\xf0\x9f\x9a\xb4 \xf0\x9f\x9a\xb4", "?"},  // emoji only
    };
    for (const Case& c : cases) {
        RiderProfile p = RiderProfile::create(c.name);
        EXPECT_EQ(p.initial(), c.initial) << c.name;
    }
}

// Without a set maximum the rate is 220 minus the age, so 1990 in 2025 gives 35 and 185. Ages stay
// within 0 to 100 and a set maximum within 120 to 220: 250 becomes 220 and 100 becomes 120. With
// neither a set maximum nor a known age the answer is 190.
TEST(RiderProfile, AgeAndEffectiveMaximumHeartRate) {
    struct Case {
        std::optional<std::uint16_t> birth_year;
        std::optional<std::uint16_t> max_hr;
        std::optional<std::uint16_t> year;
        std::optional<std::uint16_t> age;
        std::uint16_t effective;
    };
    const std::vector<Case> cases = {
        {1990, std::nullopt, 2025, 35, 185},
        {1900, std::nullopt, 2025, 100, 120},
        {1800, std::nullopt, 2025, 100, 120},  // capped at 100
        {2030, std::nullopt, 2025, 0, 220},
        {1990, 250, 2025, 35, 220},
        {1990, 100, 2025, 35, 120},
        {1990, 175, 2025, 35, 175},
        {std::nullopt, std::nullopt, 2025, std::nullopt, 190},
        {1990, std::nullopt, std::nullopt, std::nullopt, 190},  // the year is unknown
    };
    for (const Case& c : cases) {
        RiderProfile p = RiderProfile::create("R");
        p.birth_year = c.birth_year;
        p.max_hr_bpm = c.max_hr;
        EXPECT_EQ(p.age(c.year), c.age);
        EXPECT_EQ(p.effective_max_hr_bpm(c.year), c.effective);
    }
}

}  // namespace
}  // namespace pelmora::storage
