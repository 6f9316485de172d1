// A rider's values from Health landing on the profile: the clamps, the maximum-heart-rate
// estimate, and the import through the model against a store in memory.
#include "app/riders/health_profile_update.hpp"
#include "support/app_harness.hpp"
#include "support/health/memory_health_store.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pelmora::testing {
namespace {

using app::HealthProfile;
using storage::RiderProfile;

// A fixed year keeps the ages in the table constant: born in 1986 is age 40, born in 1940 is age
// 86.
constexpr std::uint16_t kYear = 2026;

// The resting rate does not enter into the estimate's value; it triggers the estimate and must lie
// below it. 55 bpm at age 40 gives 153, while 161 bpm against an estimate of 161 leaves the
// maximum unset. A maximum already on the profile is not overwritten.
TEST(HealthProfile, ValuesAreClampedAndTheMaximumEstimated) {
    struct Case {
        const char* what;
        // Sets just the fields under test on a fresh HealthProfile; those left unset must leave
        // the rider's values alone.
        std::function<void(HealthProfile&)> update;
        std::optional<std::uint16_t> birth_year;  // the rider's before the update
        std::optional<std::uint16_t> max_hr;      // the rider's before the update
        RiderProfile expected;                    // fields checked below
    };
    // Starts from the same create call as the profile under test, so a field the case does not
    // mention is expected to keep its default.
    const auto rider = [](auto&& change) {
        RiderProfile r = RiderProfile::create("Sam");
        change(r);
        return r;
    };
    const Case cases[] = {
        {"resting 55 at age 40: (220 - 40) x 0.85 = 153",
         [](HealthProfile& u) { u.resting_hr_bpm = 55; }, 1986, std::nullopt,
         rider([](RiderProfile& r) { r.birth_year = 1986, r.max_hr_bpm = 153; })},
        {"an existing maximum stays", [](HealthProfile& u) { u.resting_hr_bpm = 55; }, 1986, 185,
         rider([](RiderProfile& r) { r.birth_year = 1986, r.max_hr_bpm = 185; })},
        {"without an age the estimate is 161", [](HealthProfile& u) { u.resting_hr_bpm = 60; },
         std::nullopt, std::nullopt, rider([](RiderProfile& r) { r.max_hr_bpm = 161; })},
        {"a resting rate at the estimate sets nothing",
         [](HealthProfile& u) { u.resting_hr_bpm = 161; }, std::nullopt, std::nullopt,
         rider([](RiderProfile&) {})},
        {"the new birth year counts: 220 - 36 = 184, x 0.85 = 156.4",
         [](HealthProfile& u) {
             // Both values arrive in one update, so the birth year has to be applied before the
             // maximum is estimated; the other way round the rider would have no age yet and get
             // 161 instead of 156.
             u.birth_year = 1990;
             u.resting_hr_bpm = 50;
         },
         std::nullopt, std::nullopt,
         rider([](RiderProfile& r) { r.birth_year = 1990, r.max_hr_bpm = 156; })},
        {"weight and height into range",
         [](HealthProfile& u) {
             // Weight is clamped to 30 to 200 kg and height to 120 to 220 cm: 250 kg becomes 200
             // and 100 cm becomes 120 here, and the next case covers the opposite ends.
             u.weight_kg = 250.0f;
             u.height_cm = 100;
         },
         std::nullopt, std::nullopt,
         rider([](RiderProfile& r) { r.weight_kg = 200.0f, r.height_cm = 120; })},
        {"light and tall",
         [](HealthProfile& u) {
             u.weight_kg = 12.5f;
             u.height_cm = 240;
         },
         std::nullopt, std::nullopt,
         rider([](RiderProfile& r) { r.weight_kg = 30.0f, r.height_cm = 220; })},
        {"sex as it is", [](HealthProfile& u) { u.sex = storage::Sex::Female; }, std::nullopt,
         std::nullopt, rider([](RiderProfile& r) { r.sex = storage::Sex::Female; })},
        {"a birth year after the page's last one is its last one",
         [](HealthProfile& u) { u.birth_year = 2020; }, std::nullopt, std::nullopt,
         rider([](RiderProfile& r) { r.birth_year = 2015; })},
        {"a birth year before the page's first one is its first one",
         [](HealthProfile& u) { u.birth_year = 1920; }, std::nullopt, std::nullopt,
         rider([](RiderProfile& r) { r.birth_year = 1940; })},
        {"an estimate below the lowest maximum is the lowest: age 86 gives 113",
         [](HealthProfile& u) { u.resting_hr_bpm = 50; }, 1940, std::nullopt,
         rider([](RiderProfile& r) { r.birth_year = 1940, r.max_hr_bpm = 120; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RiderProfile r = RiderProfile::create("Sam");
        r.birth_year = c.birth_year;
        r.max_hr_bpm = c.max_hr;
        HealthProfile update;
        c.update(update);
        app::apply_health_update(r, update, kYear);
        EXPECT_EQ(r.birth_year, c.expected.birth_year);
        EXPECT_EQ(r.max_hr_bpm, c.expected.max_hr_bpm);
        EXPECT_FLOAT_EQ(r.weight_kg, c.expected.weight_kg);
        EXPECT_EQ(r.height_cm, c.expected.height_cm);
        EXPECT_EQ(r.sex, c.expected.sex);
    }
}

// Plausibility is wider than the clamps: a value that could exist but lies outside the profile's
// range passes here and is clamped by apply_health_update, as 1920 becomes 1940 above. One that
// cannot be real, such as 1899 or 0 kg, is refused.
TEST(HealthProfile, ImpossibleValuesAreToldFromUnlikelyOnes) {
    const auto plausible = [](auto&& change) {
        HealthProfile u;
        change(u);
        return app::plausible_health_update(u, kYear);
    };
    // Both limits are inclusive, 1900 and the current year. Fields left unset do not count against
    // the update.
    EXPECT_TRUE(plausible([](HealthProfile& u) { u.birth_year = 1900; }));
    EXPECT_TRUE(plausible([](HealthProfile& u) { u.birth_year = kYear; }));
    EXPECT_FALSE(plausible([](HealthProfile& u) { u.birth_year = 1899; }));
    EXPECT_FALSE(plausible([](HealthProfile& u) { u.birth_year = kYear + 1; }));
    EXPECT_FALSE(plausible([](HealthProfile& u) { u.birth_year = 65535; }));
    EXPECT_TRUE(plausible([](HealthProfile& u) { u.weight_kg = 0.5f; }));
    EXPECT_FALSE(plausible([](HealthProfile& u) { u.weight_kg = 0.0f; }));
    EXPECT_FALSE(plausible([](HealthProfile& u) { u.weight_kg = -70.0f; }));
    // Infinity is greater than zero, so a sign check alone would let it through; NaN makes ordered
    // comparisons false, so a test for weight <= 0 would miss it.
    EXPECT_FALSE(
        plausible([](HealthProfile& u) { u.weight_kg = std::numeric_limits<float>::infinity(); }));
    EXPECT_FALSE(
        plausible([](HealthProfile& u) { u.weight_kg = std::numeric_limits<float>::quiet_NaN(); }));
    EXPECT_TRUE(plausible([](HealthProfile& u) { u.height_cm = 1; }));
    EXPECT_FALSE(plausible([](HealthProfile& u) { u.height_cm = 0; }));
    // Without a known year only the lower bound can be checked.
    HealthProfile future;
    future.birth_year = 2400;
    EXPECT_TRUE(app::plausible_health_update(future, std::nullopt));
}

// Members are built in the order declared and destroyed in reverse, so signed_build must stay
// above h: the environment hook reads its path through the captured this when the harness sets up
// the application.
struct HealthImport : ::testing::Test {
    MemoryHealthStore store;
    SignedForHealth signed_build;
    AppHarness h{AppHarness::Options{
        .environment = [this](app::AppEnvironment& env) { env.process.path = signed_build.path(); },
        .before_app = {}}};
};

TEST_F(HealthImport, AppliesSavesAndPublishes) {
    store.birth_year = 1980;
    // 250 kg is possible but above the 200 kg limit, so the import has to clamp it and not refuse
    // it.
    store.latest = {{health::QuantityType::BodyMassKilograms, 250.0},
                    {health::QuantityType::RestingHeartRatePerMinute, 48.6}};
    // Counted before the import, so saves and syncs made during set-up do not matter; the changed
    // values together must cost one of each.
    const auto saves = h.app->config_saves();
    const auto syncs = h.app->companion_syncs();
    h.app->import_profile_from_health();
    EXPECT_EQ(h.app->ui().status_message, "Profile updated from Apple Health");
    const RiderProfile& r = h.app->config().active_profile();
    EXPECT_EQ(r.birth_year, std::optional<std::uint16_t>(1980));
    EXPECT_FLOAT_EQ(r.weight_kg, 200.0f);
    // An estimate is at least 120, well above the resting 48.6, so a maximum gets set in any year.
    EXPECT_TRUE(r.max_hr_bpm);  // estimated from the age, whatever this year is
    EXPECT_EQ(h.app->config_saves(), saves + 1);
    EXPECT_EQ(h.app->companion_syncs(), syncs + 1);
    EXPECT_NE(read_file(h.home / "config" / "config.json").find("\"birth_year\": 1980"),
              std::string::npos);
}

TEST_F(HealthImport, AnImpossibleValueRefusesTheWholeImport) {
    store.birth_year = 1850;
    // 70 kg is fine by itself and must still not be applied: one bad field, 1850 being below 1900,
    // rejects the whole update.
    store.latest = {{health::QuantityType::BodyMassKilograms, 70.0}};
    const RiderProfile before = h.app->config().active_profile();
    const auto saves = h.app->config_saves();
    h.app->import_profile_from_health();
    EXPECT_EQ(h.app->ui().status_message, "Ignored a profile import with impossible values");
    EXPECT_EQ(h.app->config().active_profile(), before);
    EXPECT_EQ(h.app->config_saves(), saves);
}

TEST_F(HealthImport, FailuresChangeNothing) {
    const RiderProfile before = h.app->config().active_profile();
    // The store still grants access but holds no values, which gives a different message from a
    // refusal.
    h.app->import_profile_from_health();
    EXPECT_EQ(h.app->ui().status_message, "No profile data found in Apple Health");
    store.authorization = {false, std::nullopt};
    // With a value now in the store, an import that ignored the refusal would change the profile
    // and fail the last check.
    store.birth_year = 1980;
    h.app->import_profile_from_health();
    EXPECT_EQ(h.app->ui().status_message, "Health access was not granted");
    EXPECT_EQ(h.app->config().active_profile(), before);
}

}  // namespace
}  // namespace pelmora::testing
