// The Health bridge's C functions over a store in memory: status codes, the last error and
// its buffer convention, the profile document and the workouts that reach the store.
#include "health/healthkit_bridge.h"
#include "support/health/memory_health_store.hpp"
#include "support/scoped_tz.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace pelmora::testing {
namespace {

using health::BiologicalSex;
using health::MetadataEntry;
using health::QuantityType;
using namespace std::chrono;

// Calls the Health bridge's C functions and checks three things: the status they return, the
// last-error text, and what reaches the store. The functions take no store argument, so each test
// creates a MemoryHealthStore first and changes its fields to shape the next call. As tested here,
// 0 is success, 1 a refusal by the store, -1 no health data, -2 content that cannot be used and -3
// a buffer that is too small; functions that fill a buffer return the text length instead of 0.
// The last error is read after the call it belongs to, since later calls replace it.
std::string last_error_text() {
    char buf[1024];
    const int32_t n = hk_copy_last_error(buf, sizeof buf);
    return n >= 0 ? std::string(buf, static_cast<std::size_t>(n)) : "<cut>";
}

// The buffer is filled with 'x' so that a missing terminator would show up as trailing x's in the
// result. The status receives the raw return value: a length, or a negative code.
std::string read_profile(int32_t buffer = 4096, int32_t* status = nullptr) {
    std::string buf(static_cast<std::size_t>(buffer), 'x');
    const int32_t n = hk_read_profile_json(buf.data(), buffer);
    if (status) *status = n;
    return std::string(buf.c_str());
}

// A whole document as the application writes it, with members replaced or removed.
std::string workout_doc(const std::string& start = "2026-06-05T10:00:00.250+02:00",
                        const std::string& end = "2026-06-05T11:02:05.250+02:00",
                        const std::string& extra = R"(,"ride_id":"ride-1")",
                        const std::string& title = R"("title":"Sweet Spot",)",
                        const std::string& heart = R"("avg_hr_bpm":142,"max_hr_bpm":171,)") {
    // The fixed members around the optional ones decide where the commas go: `heart` and `title`
    // bring a trailing comma, `extra` a leading one, so passing "" for any of them still gives
    // valid JSON. The duration of 3725 s matches the default times (1 h 2 min 5 s) and does not
    // follow when others are passed.
    return R"({"start_iso":")" + start + R"(","end_iso":")" + end +
           R"(","duration_secs":3725,"distance_m":30125.5,"calories_kcal":612,)"
           R"("avg_power_w":187,"max_power_w":402,)" +
           heart + title + R"("indoor":true)" + extra + "}";
}

TEST(HealthBridge, WithoutHealthDataEveryRequestSaysSo) {
    MemoryHealthStore store;
    store.available = false;
    EXPECT_FALSE(hk_is_available());
    int32_t status = 0;
    EXPECT_EQ(hk_request_authorization(), -1);
    EXPECT_EQ(last_error_text(), "HealthKit is not available on this Mac");
    read_profile(4096, &status);
    EXPECT_EQ(status, -1);
    // The document is a good one, so -1 can only come from the availability check.
    EXPECT_EQ(hk_save_workout_json(workout_doc().c_str()), -1);
    EXPECT_EQ(last_error_text(), "HealthKit is not available on this Mac");
    // Availability is checked before any request, so the store is never asked.
    EXPECT_EQ(store.calls, 0);
}

TEST(HealthBridge, LastErrorFillsTheBufferOrIsCut) {
    MemoryHealthStore store;
    store.available = false;
    hk_request_authorization();
    const std::string message = "HealthKit is not available on this Mac";
    const auto len = static_cast<int32_t>(message.size());

    char exact[64];
    // The extra byte is for the terminator, which the returned length does not count. Reading the
    // error does not clear it: the next call still finds the same message.
    EXPECT_EQ(hk_copy_last_error(exact, len + 1), len);  // one byte longer than the message
    EXPECT_EQ(std::string(exact), message);

    char cut[64];
    // Filled with 'x' so that the comparison below fails if the cut text is not terminated.
    std::fill(std::begin(cut), std::end(cut), 'x');
    // A buffer of len bytes holds len - 1 characters and the terminator, so the last character is
    // lost and the call reports -3.
    EXPECT_EQ(hk_copy_last_error(cut, len), -3);  // one byte shorter
    EXPECT_EQ(std::string(cut), message.substr(0, message.size() - 1));
    // The failed copy became the last error itself; the original message can no longer be read.
    EXPECT_EQ(last_error_text(), "Output buffer too small");

    char none[1];
    // With room for the terminator alone, the result is an empty string and still -3.
    EXPECT_EQ(hk_copy_last_error(none, 1), -3);
    EXPECT_EQ(none[0], '\0');
}

TEST(HealthBridge, AuthorizationOutcomes) {
    MemoryHealthStore store;
    EXPECT_EQ(hk_request_authorization(), 0);
    EXPECT_EQ(last_error_text(), "");
    // The pair is whether access was granted and an optional reason. Without a reason the bridge
    // supplies its own text; with one, the store's words are passed on unchanged.
    store.authorization = {false, std::nullopt};
    EXPECT_EQ(hk_request_authorization(), 1);
    EXPECT_EQ(last_error_text(), "Health access was not granted");
    store.authorization = {false, "The user denied access"};
    EXPECT_EQ(hk_request_authorization(), 1);
    EXPECT_EQ(last_error_text(), "The user denied access");
}

TEST(HealthBridge, ProfileDocumentRoundsHeightAndRestingRate) {
    MemoryHealthStore store;
    store.birth_year = 1986;
    store.sex = BiologicalSex::Female;
    store.latest = {{QuantityType::BodyMassKilograms, 61.25},
                    {QuantityType::HeightMetres, 1.786},
                    {QuantityType::RestingHeartRatePerMinute, 57.4}};
    int32_t status = 0;
    const std::string doc = read_profile(4096, &status);
    // Height 1.786 m is 178.6 cm and becomes 179, and 57.4 becomes 57, while the weight keeps its
    // decimals.
    EXPECT_EQ(doc, R"({"birth_year":1986,"sex":"female","weight_kg":61.25,"height_cm":179,)"
                   R"("resting_hr_bpm":57})");
    EXPECT_EQ(status, static_cast<int32_t>(doc.size()));

    // Halves go away from zero; sexes map by name; a sex not set is left out.
    store.latest = {{QuantityType::HeightMetres, 1.765},
                    {QuantityType::RestingHeartRatePerMinute, 57.5}};
    store.sex = BiologicalSex::Other;
    EXPECT_EQ(read_profile(), R"({"birth_year":1986,"sex":"other","height_cm":177,)"
                              R"("resting_hr_bpm":58})");
    store.sex = BiologicalSex::NotSet;
    store.birth_year.reset();
    store.latest.clear();
    // With no value left to report, the document is an empty object and still a success, of length
    // 2.
    EXPECT_EQ(read_profile(4096, &status), "{}");
    EXPECT_EQ(status, 2);
}

TEST(HealthBridge, ProfileFailures) {
    MemoryHealthStore store;
    store.birth_year = 1986;
    int32_t status = 0;
    // Eight bytes hold seven characters and the terminator, so the document is cut in the middle
    // of its first key.
    EXPECT_EQ(read_profile(8, &status), R"({"birth)");
    EXPECT_EQ(status, -3);
    EXPECT_EQ(last_error_text(), "Output buffer too small");

    // JSON has no way to write NaN, so the whole profile is refused rather than the weight left
    // out.
    store.latest = {{QuantityType::BodyMassKilograms, std::nan("")}};
    read_profile(4096, &status);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(last_error_text(), "Failed to encode profile JSON");
}

TEST(HealthBridge, ASavedWorkoutCarriesItsTimesQuantitiesAndMetadata) {
    MemoryHealthStore store;
    // Asserted, like the size below, because saved[0] would not exist after a failed save.
    ASSERT_EQ(hk_save_workout_json(workout_doc().c_str()), 0);
    EXPECT_EQ(last_error_text(), "");
    ASSERT_EQ(store.saved.size(), 1u);
    const health::StoredWorkout& w = store.saved[0];
    EXPECT_EQ(w.activity_type, 13);
    // 10:00:00.250 at +02:00 is 08:00:00.250 UTC; the end comes from its own text.
    const auto day = sys_days{2026y / June / 5};
    EXPECT_EQ(w.start, day + 8h + 250ms);
    // 11:02:05.250 at +02:00 is 09:02:05.250 UTC.
    EXPECT_EQ(w.end, day + 9h + 2min + 5s + 250ms);
    EXPECT_DOUBLE_EQ(w.energy_kcal, 612);
    EXPECT_DOUBLE_EQ(w.distance_m, 30125.5);
    // Compared as whole vectors, so the order of the entries and the type of each value count too:
    // the integers 187 and 402 in the document arrive as doubles.
    const std::vector<MetadataEntry> expected = {
        {"HKMetadataKeyIndoorWorkout", true},
        {"HKMetadataKeyWorkoutBrandName", std::string("Pelmora")},
        {"Pelmora Title", std::string("Sweet Spot")},
        {"Pelmora Avg Power (W)", 187.0},
        {"Pelmora Max Power (W)", 402.0},
        {"Pelmora Avg Heart Rate", 142.0},
        {"Pelmora Max Heart Rate", 171.0},
        {"HKMetadataKeyExternalUUID", std::string("ride-1")},
    };
    EXPECT_EQ(w.metadata, expected);
}

TEST(HealthBridge, OptionalPartsOfAWorkout) {
    MemoryHealthStore store;
    // No heart rate (0) and no ride id: neither entry appears.
    ASSERT_EQ(hk_save_workout_json(
                  workout_doc("2026-06-05T10:00:00+02:00", "2026-06-05T11:00:00+02:00", "",
                              R"("title":"Free Ride",)", R"("avg_hr_bpm":0,"max_hr_bpm":0,)")
                      .c_str()),
              0);
    ASSERT_EQ(store.saved.size(), 1u);
    // The document did contain both heart rate members with the value 0, so this checks that 0 is
    // treated as not measured rather than stored.
    for (const auto& entry : store.saved[0].metadata) {
        EXPECT_THAT(entry.key, ::testing::Not(::testing::HasSubstr("Heart Rate")));
        EXPECT_NE(entry.key, "HKMetadataKeyExternalUUID");
    }
    // Unknown members are ignored; a null ride id is no ride id.
    EXPECT_EQ(hk_save_workout_json(workout_doc("2026-06-05T10:00:00Z", "2026-06-05T11:00:00Z",
                                               R"(,"ride_id":null,"gear":"fixed")")
                                       .c_str()),
              0);
    // Both documents were saved, the second next to the first.
    EXPECT_EQ(store.saved.size(), 2u);
}

TEST(HealthBridge, WorkoutDocumentsThatAreRefused) {
    struct Case {
        std::string doc;
        std::string error;
    };
    // Most rows change one part of a good document, so the expected text names that part. A
    // missing member, a wrong type and a number out of range each get their own wording; 70000,
    // for example, does not fit the limit of 65535. The bytes 0xFF 0xFE cannot occur in UTF-8 and
    // are reported as an encoding problem instead of a JSON one. In the last row the start lies
    // centuries after the end.
    const Case cases[] = {
        {workout_doc("2026-06-05T10:00:00.5+02:00", "2026-06-05T11:00:00+02:00"),
         "Invalid workout timestamps"},  // one with a fraction, one without
        {workout_doc("2026-06-05 10:00", "2026-06-05T11:00:00+02:00"),
         "Invalid workout timestamps"},
        {workout_doc("2026-06-05T10:00:00+02:00", "2026-06-05T11:00:00+02:00", "", ""),
         "Failed to parse workout JSON: missing member `title`"},
        {R"({"start_iso":"2026-06-05T10:00:00Z"})",
         "Failed to parse workout JSON: missing member `end_iso`"},
        {workout_doc("2026-06-05T10:00:00+02:00", "2026-06-05T11:00:00+02:00", "",
                     R"("title":"x",)", R"("avg_hr_bpm":70000,"max_hr_bpm":0,)"),
         "Failed to parse workout JSON: member `avg_hr_bpm` is not an integer from 0 to 65535"},
        {workout_doc("2026-06-05T10:00:00+02:00", "2026-06-05T11:00:00+02:00", "", R"("title":7,)"),
         "Failed to parse workout JSON: member `title` is not a string"},
        {"[1,2]", "Failed to parse workout JSON: the document is not a JSON object"},
        {"\xff\xfe{}", "Invalid UTF-8 workout payload"},
        {workout_doc("3694-03-29T01:30:00.250+01:00", "2026-03-29T03:10:00.250+02:00"),
         "Invalid workout timestamps"},
    };
    MemoryHealthStore store;
    for (const Case& c : cases) {
        EXPECT_EQ(hk_save_workout_json(c.doc.c_str()), -2) << c.doc;
        EXPECT_EQ(last_error_text(), c.error) << c.doc;
    }
    // Kept out of the table because only the beginning of the message is checked for a document
    // that breaks off.
    EXPECT_EQ(hk_save_workout_json("{"), -2);
    EXPECT_THAT(last_error_text(), ::testing::StartsWith("Failed to parse workout JSON: "));
    // One store serves all the cases, so this covers each of them: a refused document leaves
    // nothing behind.
    EXPECT_TRUE(store.saved.empty());
}

TEST(HealthBridge, ASaveTheStoreRefusesIsReported) {
    MemoryHealthStore store;
    // The document is valid here and the store is what says no, hence status 1 and not -2. As with
    // authorization, a missing reason is replaced by a general message.
    store.save_outcome = {false, std::nullopt};
    EXPECT_EQ(hk_save_workout_json(workout_doc().c_str()), 1);
    EXPECT_EQ(last_error_text(), "Failed to save workout to Apple Health");
    store.save_outcome = {false, "Not authorized"};
    EXPECT_EQ(hk_save_workout_json(workout_doc().c_str()), 1);
    EXPECT_EQ(last_error_text(), "Not authorized");
}

}  // namespace
}  // namespace pelmora::testing
