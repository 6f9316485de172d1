// The application's side of Health: the availability check, access, the profile read and the
// ride export, against the bridge over a store in memory.
#include "health/platform.hpp"
#include "health/ride_export.hpp"
#include "support/health/memory_health_store.hpp"
#include "support/scoped_tz.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using core::Sex;
using health::HealthKit;
using namespace std::chrono;

// The argument of `HealthKit` is a search path. Neither the ordinary system folders nor an empty
// path makes Health available.
TEST(HealthAvailability, UnavailableWithoutTheSigningTool) {
    // There is no codesign here, so Health stays hidden and the bridge is never asked.
    MemoryHealthStore store;
    EXPECT_FALSE(HealthKit("/usr/local/bin:/usr/bin:/bin").is_available());
    EXPECT_FALSE(HealthKit("").is_available());
    // One object goes through all three entry points. Two return an optional message, where an
    // empty optional means success, while `read_profile` carries the same text as its error.
    const HealthKit unsigned_build("/usr/bin:/bin");
    EXPECT_EQ(unsigned_build.request_authorization(),
              std::optional<std::string>("Apple Health is not available on this Mac"));
    EXPECT_EQ(unsigned_build.read_profile().error(), "Apple Health is not available on this Mac");
    EXPECT_EQ(health::export_ride_to_health(unsigned_build, core::RideRecord{}),
              std::optional<std::string>("Apple Health is not available on this Mac"));
    // The fixed message alone would not show who refused. A count of zero proves the refusal came
    // before any call to the bridge, and the empty `saved` that no ride slipped through.
    EXPECT_EQ(store.calls, 0);
    EXPECT_TRUE(store.saved.empty());
}

// A signed build is needed but not enough: the bridge's own answer decides. The second check
// builds a new `HealthKit`, so this says nothing about an object that was asked before the answer
// changed.
TEST(HealthAvailability, ASignedBuildAsksTheBridge) {
    MemoryHealthStore store;
    SignedForHealth signed_build;
    EXPECT_TRUE(HealthKit(signed_build.path()).is_available());
    store.available = false;
    EXPECT_FALSE(HealthKit(signed_build.path()).is_available());
}

TEST(HealthAccess, RefusalsCarryTheBridgesMessageOrOurs) {
    MemoryHealthStore store;
    SignedForHealth signed_build;
    // The store is not handed to `HealthKit`, yet setting its fields changes the answers, so the
    // store has to be alive while the calls are made. The same object is asked three times with
    // different outcomes, so an answer remembered from the first call would fail here.
    const HealthKit health(signed_build.path());
    EXPECT_EQ(health.request_authorization(), std::nullopt);
    store.authorization = {false, "Denied in Settings"};
    EXPECT_EQ(health.request_authorization(), std::optional<std::string>("Denied in Settings"));
    // A message that is not UTF-8 is no message.
    store.authorization = {false, std::string("\xc3\x28", 2)};
    // In UTF-8 the byte C3 must be followed by one from 80 to BF, and 28 is a plain bracket. The
    // text is therefore dropped and the fixed message takes its place.
    EXPECT_EQ(health.request_authorization(),
              std::optional<std::string>("Health access was not granted"));
}

TEST(HealthProfileRead, ValuesComeThroughConverted) {
    MemoryHealthStore store;
    SignedForHealth signed_build;
    store.birth_year = 1986;
    store.sex = health::BiologicalSex::Male;
    // Quantities are set in kilograms and metres, while the profile holds kilograms and whole
    // centimetres.
    store.latest = {{health::QuantityType::BodyMassKilograms, 72.34},
                    {health::QuantityType::HeightMetres, 1.786}};
    const auto profile = HealthKit(signed_build.path()).read_profile();
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(profile->birth_year, std::optional<std::uint16_t>(1986));
    EXPECT_EQ(profile->sex, std::optional<Sex>(Sex::Male));
    // The comparison is exact, so the expected value is a float literal, at the precision the
    // profile keeps. Both decimals of 72.34 must survive.
    EXPECT_EQ(profile->weight_kg, std::optional<float>(72.34f));
    // 1.786 m is 178.6 cm, which rounds to 179; cutting off the fraction would give 178.
    EXPECT_EQ(profile->height_cm, std::optional<std::uint16_t>(179));
    // No heart rate was put in the store, and that must read as an empty field, not as zero.
    EXPECT_FALSE(profile->resting_hr_bpm);
}

TEST(HealthProfileDocument, Readings) {
    const auto empty = health::parse_profile_json("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(health::to_health_profile(*empty), health::HealthProfile{});

    // `intersex` ends as `Sex::Other` after both steps, and the unknown member `shoe` is skipped
    // without failing the document.
    const auto sex_only = health::parse_profile_json(R"({"sex":"intersex","shoe":44})");
    ASSERT_TRUE(sex_only);
    health::HealthProfile expected;
    expected.sex = Sex::Other;
    EXPECT_EQ(health::to_health_profile(*sex_only), expected);

    // A null counts as a value that is not there, not as one of the wrong type.
    const auto nulls = health::parse_profile_json(R"({"birth_year":null,"weight_kg":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->birth_year);

    // The largest 16-bit unsigned value is 65535, so 70000 must be refused, not wrapped round to
    // 4464.
    const auto too_tall = health::parse_profile_json(R"({"height_cm":70000})");
    ASSERT_FALSE(too_tall);
    EXPECT_EQ(too_tall.error(), "invalid value: `70000` for `height_cm`, expected u16");
    // One bad member fails the whole document instead of leaving that field empty: a negative
    // year, a fraction of a beat, text for a number. So does a document that is not an object or
    // is cut short.
    EXPECT_FALSE(health::parse_profile_json(R"({"birth_year":-4})"));
    EXPECT_FALSE(health::parse_profile_json(R"({"resting_hr_bpm":57.5})"));
    EXPECT_FALSE(health::parse_profile_json(R"({"weight_kg":"heavy"})"));
    EXPECT_FALSE(health::parse_profile_json("[]"));
    EXPECT_FALSE(health::parse_profile_json("{"));
    // A number too large for a double is an error of its own kind in the reader.
    EXPECT_FALSE(health::parse_profile_json("{\"weight_kg\":1e400}"));
}

// Call this only once `ScopedTz` is in place, because `to_local` fixes the offset at that moment.
// Heart rates are left unset, which is why the exported document shows 0 for them.
core::RideRecord ride_at(sys_seconds start_utc, std::uint64_t secs) {
    core::RideRecord r;
    r.id = "6f1c0d4e-0b7a-4c44-9d55-0a1b2c3d4e5f";
    r.started_at = core::to_local(start_utc);
    r.title = "Sweet Spot";
    r.duration_secs = secs;
    r.distance_km = 30.1f;
    r.calories_kcal = 612;
    r.avg_power_w = 187;
    r.max_power_w = 402;
    return r;
}

TEST(HealthExport, TheDocumentInTheLocalZone) {
    // In this POSIX notation the sign is reversed: `CET-1` is one hour ahead of UTC. Summer time
    // runs from the last Sunday of March to the last Sunday of October.
    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    // 10:00:00 local (+01:00) is 09:00 UTC; 3725 s later it is 11:02:05 in the same offset.
    const auto start = sys_days{2026y / January / 12} + 9h;
    // The whole text is compared, so member order and number format count too. 30.1f times 1000 is
    // 30100.0 in float, but about 30100.0004 if the float is widened to double first.
    EXPECT_EQ(
        health::health_workout_export(ride_at(start, 3725)),
        R"({"start_iso":"2026-01-12T10:00:00+01:00","end_iso":"2026-01-12T11:02:05+01:00",)"
        R"("duration_secs":3725,"distance_m":30100.0,"calories_kcal":612,)"
        R"("avg_power_w":187,"max_power_w":402,"avg_hr_bpm":0,"max_hr_bpm":0,)"
        R"("title":"Sweet Spot","indoor":true,"ride_id":"6f1c0d4e-0b7a-4c44-9d55-0a1b2c3d4e5f"})");
    // Across the spring change at 02:00: 01:30 +01:00 plus one hour is 03:30 +02:00.
    const auto before_change = sys_days{2026y / March / 29} + 30min;
    // The offset has to be worked out for the end itself. Carrying over the offset of the start
    // would give 02:30 +01:00, a wall-clock time that does not occur on that day.
    const std::string across = health::health_workout_export(ride_at(before_change, 3600));
    EXPECT_THAT(across, ::testing::HasSubstr(R"("start_iso":"2026-03-29T01:30:00+01:00")"));
    EXPECT_THAT(across, ::testing::HasSubstr(R"("end_iso":"2026-03-29T03:30:00+02:00")"));
}

TEST(HealthExport, TitlesAreEscapedAndDistancesKeptSane) {
    ScopedTz tz("UTC0");
    core::RideRecord r = ride_at(sys_days{2026y / January / 12}, 60);
    // The length is given because the text holds a zero byte, where a plain C string would end: 18
    // characters before it, the byte itself and 4 after make 23.
    r.title = std::string("Say \"hi\" \\ now\nand\0then", 23);
    r.distance_km = std::numeric_limits<float>::infinity();
    const std::string doc = health::health_workout_export(r);
    EXPECT_EQ(doc.find('\0'), std::string::npos);
    EXPECT_THAT(doc, ::testing::HasSubstr(R"("title":"Say \"hi\" \\ now\nand\u0000then")"));
    // JSON has no way to write infinity, so the member stays but its value is null.
    EXPECT_THAT(doc, ::testing::HasSubstr(R"("distance_m":null)"));
    EXPECT_THAT(doc, ::testing::HasSubstr(R"("start_iso":"2026-01-12T00:00:00+00:00")"));
}

TEST(HealthExport, ARideReachesTheStore) {
    ScopedTz tz("UTC0");
    MemoryHealthStore store;
    SignedForHealth signed_build;
    core::RideRecord r = ride_at(sys_days{2026y / January / 12} + 10h, 3725);
    r.title = "Line\nbreak \"quoted\"";
    EXPECT_EQ(health::export_ride_to_health(HealthKit(signed_build.path()), r), std::nullopt);
    // This must be an assertion that stops the test, since the lines below index the first
    // element.
    ASSERT_EQ(store.saved.size(), 1u);
    EXPECT_EQ(store.saved[0].end - store.saved[0].start, seconds(3725));
    EXPECT_DOUBLE_EQ(store.saved[0].distance_m, 30100.0);
    // The title is found by its position in the metadata. It must arrive as it was typed, with the
    // escapes of the document undone on the way.
    EXPECT_EQ(std::get<std::string>(store.saved[0].metadata[2].value), "Line\nbreak \"quoted\"");

    // The save fails without a message of its own, so the fixed text is returned.
    store.save_outcome = {false, std::nullopt};
    EXPECT_EQ(health::export_ride_to_health(HealthKit(signed_build.path()), r),
              std::optional<std::string>("Failed to save workout to Apple Health"));
}

TEST(RunAndCapture, PassesArgumentsWithoutAShell) {
    const std::string path = "/usr/bin:/bin";
    // A shell would end the command at the semicolon and expand the variable; here both reach
    // `echo` as plain text.
    EXPECT_EQ(health::run_and_capture("echo", {"a;b", "$HOME"}, path), "a;b $HOME\n");
    // A tool that runs but exits with a failure status gives no result, just like one that cannot
    // be found.
    EXPECT_FALSE(health::run_and_capture("false", {}, path));
    EXPECT_FALSE(health::run_and_capture("torvel-no-such-tool", {}, path));
    // Only the folders given are searched.
    EXPECT_FALSE(health::run_and_capture("echo", {"x"}, "/nonexistent"));
}

}  // namespace
}  // namespace pelmora::testing
