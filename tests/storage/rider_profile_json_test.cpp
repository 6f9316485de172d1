/*
 * Checks the JSON form of a rider profile in both directions. Reading goes through read_profile,
 * which parses text and converts the value; writing goes through to_json and json::dump_pretty,
 * and several tests feed the written text back in and compare the whole profile. Together they fix
 * which keys are required, which take a default, and which are left out of the file until the
 * rider has set them.
 */
#include "storage/rider_profile_json.hpp"
#include "storage/json_reader.hpp"
#include "storage/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::storage {
namespace {

// Text that is not JSON and JSON that is not a profile both come back as nullopt, but only the
// conversion is given the error string. A test that compares the message therefore also proves
// that its text was parsed.
std::optional<RiderProfile> read_profile(const char* text, std::string* error = nullptr) {
    const auto value = json::parse(text);
    if (!value) return std::nullopt;
    return rider_profile_from_json(*value, error);
}

TEST(RiderProfileJson, MissingOptionalKeysTakeTheirDefaults) {
    // Only the four required keys are given, plus an unknown one holding an array, which must be
    // ignored rather than refused.
    const auto p =
        read_profile(R"({"id": "x", "name": "Anna", "ftp": 250, "weight_kg": 61, "extra": [1]})");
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

// critical_power() works out the values in use, while the two optional fields record only what the
// rider chose. Keeping them apart lets CP go on following the FTP: 250 W gives 250 W and 20000 J
// here without either number being stored.
TEST(RiderProfileJson, CriticalPowerIsKeptOnlyOnceTheRiderSetsIt) {
    // An older profile has no CP or W′: CP follows the FTP, W′ is 20 kJ.
    const auto older = read_profile(R"({"id": "x", "name": "A", "ftp": 250, "weight_kg": 61})");
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->cp_watts);
    EXPECT_FALSE(older->w_prime_joules);
    EXPECT_EQ(older->critical_power(), (core::CpValues{250, 20000}));
    // Unset values must be absent altogether, not written as null or as the derived figures.
    // Writing the derived 250 would turn it into a fixed choice on the next read.
    const std::string written = json::dump_pretty(to_json(*older));
    EXPECT_EQ(written.find("cp_watts"), std::string::npos);
    EXPECT_EQ(written.find("w_prime_joules"), std::string::npos);

    RiderProfile set = *older;
    // 262 and 18400 differ from the derived 250 and 20000, so a reader that dropped the keys could
    // not pass by falling back.
    set.cp_watts = 262;
    set.w_prime_joules = 18400;
    const auto back = rider_profile_from_json(to_json(set));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, set);
    EXPECT_EQ(back->critical_power(), (core::CpValues{262, 18400}));

    // An optional key may be missing, but when present it must have the right type: the string
    // "262" is refused, not converted and not replaced by the default.
    std::string error;
    EXPECT_FALSE(read_profile(
        R"({"id": "x", "name": "A", "ftp": 250, "weight_kg": 61, "cp_watts": "262"})", &error));
    EXPECT_FALSE(error.empty());
}

TEST(RiderProfileJson, RequiredKeysAndBadValuesFail) {
    // A null error means that only the refusal matters for that row; a message is compared where
    // the exact wording is part of the check.
    struct Case {
        const char* text;
        const char* error;
    };
    // The rows go from missing required keys through a repeated key to wrong values: sex is
    // case-sensitive and may not be null, ftp may not be negative, and avatar_id 256 is one more
    // than eight bits can hold. The last row has the right values in an array, which is refused
    // because keys are needed.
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
        EXPECT_FALSE(read_profile(c.text, &error)) << c.text;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(RiderProfileJson, SexStrings) {
    for (const auto& [text, sex] : std::vector<std::pair<const char*, Sex>>{
             {"male", Sex::Male}, {"female", Sex::Female}, {"other", Sex::Other}}) {
        // The joined string is a temporary that lives until the end of this full expression, so
        // the pointer from c_str() stays valid while read_profile parses it.
        const auto p = read_profile(
            (std::string(R"({"id": "x", "name": "A", "ftp": 1, "weight_kg": 1, "sex": ")") + text +
             "\"}")
                .c_str());
        ASSERT_TRUE(p) << text;
        EXPECT_EQ(p->sex, sex);
        EXPECT_EQ(sex_name(sex), text);
    }
}

// The exact text fixes key order, two-space indent and number format. An unset max_hr_bpm is
// written as null, unlike the CP, intervals and strava keys, which are left out while unset.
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
    // This compares an optional with a profile, so a failed read counts as unequal and fails the
    // test too.
    EXPECT_EQ(read_profile(json::dump_pretty(to_json(p)).c_str()), p);
}

TEST(RiderProfileJson, TheIntervalsLinkIsWrittenOnlyOnceConnectedAndNeverHoldsTheKey) {
    RiderProfile p = RiderProfile::create("Ana");
    p.id = "r1";
    EXPECT_EQ(json::dump_pretty(to_json(p)).find("intervals"), std::string::npos);
    EXPECT_FALSE(read_profile(json::dump_pretty(to_json(p)).c_str())->intervals);

    // Automatic upload is set to false because its default is true; a reader that lost the switch
    // would otherwise still pass the comparison below.
    p.intervals = IntervalsAccount{true, false, "Ana Ribeiro", true};
    const std::string text = json::dump_pretty(to_json(p));
    // Matching the block from brace to brace leaves no room for another member, so storing a
    // further value in it would break the match.
    EXPECT_NE(text.find("  \"max_hr_bpm\": null,\n"
                        "  \"intervals\": {\n"
                        "    \"connected\": true,\n"
                        "    \"auto_upload\": false,\n"
                        "    \"athlete_name\": \"Ana Ribeiro\",\n"
                        "    \"key_refused\": true\n"
                        "  }\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(read_profile(text.c_str()), p);

    // Keys left out take their defaults: automatic upload is on.
    const auto partial = read_profile(
        R"({"id": "x", "name": "A", "ftp": 250, "weight_kg": 61, "intervals": {"connected": true}})");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->intervals, (IntervalsAccount{true, true, "", false}));
}

TEST(RiderProfileJson, TheStravaLinkKeepsTheSwitchesAndTheClientIdButNoSecret) {
    RiderProfile p = RiderProfile::create("Ana");
    p.id = "r1";
    EXPECT_EQ(json::dump_pretty(to_json(p)).find("strava"), std::string::npos);

    // As with intervals, the switch is set against its default. The client id is a string of
    // digits and must stay quoted in the file.
    p.strava = StravaAccount{true, false, "Marianne Teutenberg", "18532", true};
    const std::string text = json::dump_pretty(to_json(p));
    EXPECT_NE(text.find("  \"strava\": {\n"
                        "    \"connected\": true,\n"
                        "    \"auto_upload\": false,\n"
                        "    \"athlete_name\": \"Marianne Teutenberg\",\n"
                        "    \"client_id\": \"18532\",\n"
                        "    \"reconnect\": true\n"
                        "  }\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(read_profile(text.c_str()), p);

    // Automatic upload is on unless the rider turned it off.
    const auto partial = read_profile(
        R"({"id": "x", "name": "A", "ftp": 250, "weight_kg": 61, "strava": {"connected": true}})");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->strava, (StravaAccount{true, true, "", "", false}));
}

}  // namespace
}  // namespace pelmora::storage
