#include "storage/rider_profile.hpp"
#include "storage/json_reader.hpp"
#include "storage/rider_profile_json.hpp"
#include "storage/unicode_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

std::optional<RiderProfile> read(const char* text, std::string* error = nullptr) {
    const auto value = json::parse(text);
    if (!value) return std::nullopt;
    return rider_profile_from_json(*value, error);
}

TEST(RiderProfile, CreateGivesDefaultsAndAFreshId) {
    const RiderProfile a = RiderProfile::create("  Anna ");
    const RiderProfile b = RiderProfile::create("");
    EXPECT_EQ(a.name, "  Anna ");  // stored exactly as given
    EXPECT_EQ(b.name, "");
    EXPECT_TRUE(std::regex_match(
        a.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.avatar_id, 0);
    EXPECT_EQ(a.ftp, 200);
    EXPECT_EQ(a.weight_kg, 75.0f);
    EXPECT_EQ(a.height_cm, 175);
    EXPECT_EQ(a.sex, Sex::Male);
    EXPECT_FALSE(a.birth_year);
    EXPECT_FALSE(a.max_hr_bpm);
}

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

TEST(RiderProfileJson, MissingOptionalKeysTakeTheirDefaults) {
    const auto p =
        read(R"({"id": "x", "name": "Anna", "ftp": 250, "weight_kg": 61, "extra": [1]})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, "x");
    EXPECT_EQ(p->ftp, 250);
    EXPECT_EQ(p->weight_kg, 61.0f);
    EXPECT_EQ(p->avatar_id, 0);
    EXPECT_EQ(p->height_cm, 175);
    EXPECT_EQ(p->sex, Sex::Male);
    EXPECT_FALSE(p->birth_year);
    EXPECT_FALSE(p->max_hr_bpm);
}

TEST(RiderProfileJson, RequiredKeysAndBadValuesFail) {
    struct Case {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {R"({"name": "A", "ftp": 200, "weight_kg": 70})", "missing field `id`"},
        {R"({"id": "x", "ftp": 200, "weight_kg": 70})", "missing field `name`"},
        {R"({"id": "x", "name": "A", "weight_kg": 70})", "missing field `ftp`"},
        {R"({"id": "x", "name": "A", "ftp": 200})", "missing field `weight_kg`"},
        {R"({"id": "x", "name": "A", "ftp": 200, "weight_kg": 70, "ftp": 210})",
         "duplicate field `ftp`"},
        {R"({"id": "x", "name": "A", "ftp": 200, "weight_kg": 70, "sex": "Male"})", nullptr},
        {R"({"id": "x", "name": "A", "ftp": 200, "weight_kg": 70, "sex": null})", nullptr},
        {R"({"id": "x", "name": "A", "ftp": -1, "weight_kg": 70})", nullptr},
        {R"({"id": "x", "name": "A", "ftp": 200, "weight_kg": "70"})", nullptr},
        {R"({"id": "x", "name": "A", "ftp": 200, "weight_kg": 70, "avatar_id": 256})", nullptr},
        {R"({"id": 1, "name": "A", "ftp": 200, "weight_kg": 70})", nullptr},
        {R"(["x", "A", 200, 70])", nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read(c.text, &error)) << c.text;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(RiderProfileJson, SexStrings) {
    for (const auto& [text, sex] : std::vector<std::pair<const char*, Sex>>{
             {"male", Sex::Male}, {"female", Sex::Female}, {"other", Sex::Other}}) {
        const auto p =
            read((std::string(R"({"id": "x", "name": "A", "ftp": 1, "weight_kg": 1, "sex": ")") +
                  text + "\"}")
                     .c_str());
        ASSERT_TRUE(p) << text;
        EXPECT_EQ(p->sex, sex);
        EXPECT_EQ(sex_name(sex), text);
    }
}

TEST(RiderProfileJson, WritesAllNineKeysInOrder) {
    RiderProfile p = RiderProfile::create("Zoë");
    p.id = "11111111-2222-4333-8444-555555555555";
    p.avatar_id = 5;
    p.weight_kg = 68.5f;
    p.sex = Sex::Female;
    p.birth_year = 1990;
    EXPECT_EQ(json::dump_pretty(to_json(p)),
              "{\n"
              "  \"id\": \"11111111-2222-4333-8444-555555555555\",\n"
              "  \"name\": \"Zoë\",\n"
              "  \"avatar_id\": 5,\n"
              "  \"ftp\": 200,\n"
              "  \"weight_kg\": 68.5,\n"
              "  \"height_cm\": 175,\n"
              "  \"sex\": \"female\",\n"
              "  \"birth_year\": 1990,\n"
              "  \"max_hr_bpm\": null\n"
              "}");
    EXPECT_EQ(read(json::dump_pretty(to_json(p)).c_str()), p);
}

}  // namespace
}  // namespace pelmora::storage
