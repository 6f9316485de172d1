/*
 * Checks how a ride record is read back from JSON. The tests take a valid record from
 * ride_record_text, change one spot of the text, parse it with json::parse and pass the value to
 * ride_record_from_json. Edits made by search and fixed length depend on the exact spelling and
 * spacing the helper writes.
 */
#include "storage/ride_record_json.hpp"
#include "storage/json_reader.hpp"
#include "support/ride_record_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

using core::RideKind;
using pelmora::testing::ride_record_text;

TEST(RideRecordJson, KindAlsoReadsAsAOneKeyObject) {
    struct Case {
        const char* kind;
        std::optional<RideKind> expected;
    };
    for (const Case& c : std::vector<Case>{{R"("Workout")", RideKind::Workout},
                                           {R"({"Workout": null})", RideKind::Workout},
                                           {R"({"FreeRide": null})", RideKind::FreeRide},
                                           {R"("Zone")", std::nullopt},
                                           {R"("workout")", std::nullopt},
                                           {R"({"Workout": 1})", std::nullopt},
                                           {R"({"Workout": null, "FreeRide": null})", std::nullopt},
                                           {R"(["Workout"])", std::nullopt}}) {
        std::string text = ride_record_text("r", "");
        // The 10 characters are "FreeRide" with both its quotes, so the case text lands as a whole
        // JSON value, be it string, object or array. If the helper stopped writing that kind, find
        // would give npos and replace would throw.
        text.replace(text.find(R"("FreeRide")"), 10, c.kind);
        const auto value = json::parse(text);
        ASSERT_TRUE(value) << text;
        const auto ride = ride_record_from_json(*value);
        EXPECT_EQ(ride ? std::optional(ride->kind) : std::nullopt, c.expected) << c.kind;
    }
}

TEST(RideRecordJson, RecordFieldRules) {
    std::string error;
    // Older files have no owner keys.
    EXPECT_TRUE(ride_record_from_json(*json::parse(ride_record_text("r", ""))));
    // Every other key is required.
    std::string text = ride_record_text("r", "");
    // The 16 characters include the leading comma, so the text stays valid JSON and the refusal
    // comes from the missing key, not from the parser.
    text.replace(text.find(R"(, "energy_kj": 6)"), 16, "");
    EXPECT_FALSE(ride_record_from_json(*json::parse(text), &error));
    EXPECT_EQ(error, "missing field `energy_kj`");
    EXPECT_FALSE(ride_record_from_json(
        *json::parse(ride_record_text("r", "", R"(, "title": "again")")), &error));
    EXPECT_EQ(error, "duplicate field `title`");
    std::string bad_date = ride_record_text("r", "");
    bad_date.replace(bad_date.find("2025-03-14T07:00:00Z"), 20, "2025-03-14 07:00");
    EXPECT_FALSE(ride_record_from_json(*json::parse(bad_date)));
}

}  // namespace
}  // namespace pelmora::storage
