// The profile page as a rider uses it: edits land on the active rider at once and are saved
// (and published) on "Save Profile" and when the page is left, once each.
#include "core/local_date_time.hpp"
#include "support/health/memory_health_store.hpp"
#include "support/ride_script.hpp"
#include "support/temp_dir.hpp"
#include "support/ui_harness.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

using app::Page;

// Each test builds its own harness and works in the same way: plant values through rider(), draw
// the form with open(), then check either the rider in memory or the JSON on disk. Going to
// another page and drawing a frame is how a test brings about the save on leaving.
struct ProfilePage : ::testing::Test {
    UiHarness h;
    // The model's clock, not the machine's: ages and zones follow it.
    std::uint16_t year = core::local_year_at(h.wall_now).value_or(2026);

    // Reaches the live profile, so a test can plant values the form itself would not keep. It
    // looks up the active profile on every call, so it follows a change of rider.
    storage::RiderProfile& rider() { return h.app->for_tests().riders.edit().active_profile_mut(); }
    // By the time this returns the page has also done its own upkeep on the rider, such as filling
    // in a missing birth year, without any click.
    void open() {
        h.app->go_to(Page::profile);
        h.frame();
        h.frame();
    }
    // The whole file as text: tests search it for fragments spelled just as the writer spells
    // them, with one space after the colon.
    std::string saved_config() { return read_file(h.home / "config" / "config.json"); }
};

TEST_F(ProfilePage, ShowsTheFormForTheActiveRider) {
    rider().name = "Zo\u00eb";
    open();
    for (const char* text :
         {"Rider Profiles", "Switch riders, set avatars, and save rides per profile", "Selected",
          "Name", "Avatar", "Sex", "Height", "Weight", "FTP", "Birth Year", "Max Heart Rate", "cm",
          "kg", "watts", "bpm", "Save Profile",
          "Functional Threshold Power \u2014 used for workout targets and zones"}) {
        EXPECT_TRUE(h.drawn(text)) << text;
    }
    EXPECT_TRUE(h.drawn("Color: Orange"));  // avatar 0
}

// Drawing the page is enough to store the year; nothing is clicked or typed. With the clock in
// 2026 the label would read 2026 - 1990 = "(36 yrs)".
TEST_F(ProfilePage, ARiderWithoutABirthYearGets1990AndItsAge) {
    ASSERT_FALSE(rider().birth_year);
    open();
    EXPECT_EQ(rider().birth_year, std::optional<std::uint16_t>(1990));
    EXPECT_TRUE(h.drawn("(" + std::to_string(year - 1990) + " yrs)"));
    // Leaving the page saves, so the file is read only after a frame on the next page.
    h.app->go_to(Page::home);
    h.frame();
    EXPECT_NE(saved_config().find("\"birth_year\": 1990"), std::string::npos);
}

// Each case plants one value with `stored` and makes the same change, but with the expected value,
// to a copy with `kept`. For "FTP 2000" the rider gets 2000, the copy gets 600, and the two must
// be equal once the page has been drawn.
TEST_F(ProfilePage, StoredValuesOutOfRangeAreShownAndKeptWithinTheFieldsRanges) {
    using storage::RiderProfile;
    struct Case {
        const char* what;
        void (*stored)(RiderProfile&);
        void (*kept)(RiderProfile&);
    };
    const Case cases[] = {
        {"FTP 0", [](RiderProfile& r) { r.ftp = 0; }, [](RiderProfile& r) { r.ftp = 50; }},
        {"FTP 2000", [](RiderProfile& r) { r.ftp = 2000; }, [](RiderProfile& r) { r.ftp = 600; }},
        {"birth year 2020", [](RiderProfile& r) { r.birth_year = 2020; },
         [](RiderProfile& r) { r.birth_year = 2015; }},
        {"birth year 1900", [](RiderProfile& r) { r.birth_year = 1900; },
         [](RiderProfile& r) { r.birth_year = 1940; }},
        {"weight 0", [](RiderProfile& r) { r.weight_kg = 0.0f; },
         [](RiderProfile& r) { r.weight_kg = 30.0f; }},
        {"weight 250", [](RiderProfile& r) { r.weight_kg = 250.0f; },
         [](RiderProfile& r) { r.weight_kg = 200.0f; }},
        {"height 90", [](RiderProfile& r) { r.height_cm = 90; },
         [](RiderProfile& r) { r.height_cm = 120; }},
        {"bike weight 50", [](RiderProfile& r) { r.bike_weight_kg = 50.0f; },
         [](RiderProfile& r) { r.bike_weight_kg = 30.0f; }},
        {"bike weight 0", [](RiderProfile& r) { r.bike_weight_kg = 0.0f; },
         [](RiderProfile& r) { r.bike_weight_kg = 3.0f; }},
        {"maximum 250", [](RiderProfile& r) { r.max_hr_bpm = 250; },
         [](RiderProfile& r) { r.max_hr_bpm = 220; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Going home first makes every case enter the page afresh. The rider is not reset between
        // cases: the FTP of 600 left by the second case stays for the ones after it, which does no
        // harm because `kept` is copied from the rider as it stands.
        h.app->go_to(Page::home);
        h.frame();
        rider().birth_year = 1990;  // else the page would store one of its own
        // Copied before c.stored() runs, or the bad value would be in the expectation too.
        RiderProfile kept = rider();
        c.stored(rider());
        c.kept(kept);
        open();
        // Compares whole profiles, so the case also fails if the page alters a field it was not
        // meant to touch.
        EXPECT_EQ(rider(), kept);
        h.app->go_to(Page::home);
        h.frame();
        // Loaded afresh from disk: the value in range must be what was saved, not only what is in
        // memory.
        EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).active_profile(), kept);
    }
}

// Ages and zones come from the model's clock, as every other figure does, not from the
// machine's: on a clock in 2040 a rider born in 1990 is 50, so 220 - 50 = 170 bpm.
TEST_F(ProfilePage, TheAgeAndTheZonesFollowTheModelsClock) {
    // Set before open() so that the first drawing already uses it. The fixture's `year` was worked
    // out earlier from the old clock, which is why this test writes its years out.
    h.wall_now = std::chrono::sys_days(std::chrono::year(2040) / 6 / 15) + std::chrono::hours(9);
    rider().birth_year = 1990;
    // A stored maximum would take the place of the estimate from the age, and the clock would no
    // longer show in the zones.
    rider().max_hr_bpm.reset();
    open();
    EXPECT_TRUE(h.drawn("(50 yrs)"));
    EXPECT_TRUE(h.drawn("Estimated from age if not set \u00b7 current zones based on 170 bpm max"));
    h.app->go_to(Page::ride_setup);
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drawn("Tip: Zone 2 (102\u2013119 bpm) builds aerobic base"));  // 60-70 % of 170
}

// Unlike the birth year, the estimated maximum is shown but not written to the profile. Once
// stored it would stay at 180 while the rider grew older.
TEST_F(ProfilePage, AnUntouchedMaximumStaysUnstoredAndTheZonesFollowTheAge) {
    rider().birth_year = static_cast<std::uint16_t>(year - 40);  // estimate 220 - 40 = 180
    open();
    h.frame();
    EXPECT_FALSE(rider().max_hr_bpm);
    EXPECT_TRUE(h.drawn("Estimated from age if not set \u00b7 current zones based on 180 bpm max"));
    EXPECT_TRUE(h.drawn("90\u2013108 bpm \u2014 Recovery"));  // 50-60 % of 180
    // 60-70 % of 180; the top zone on the next line is 90-100 %, 162 to 180.
    EXPECT_TRUE(h.drawn("108\u2013126 bpm \u2014 Endurance"));
    EXPECT_TRUE(h.drawn("162\u2013180 bpm \u2014 VO2 Max"));
    h.app->go_to(Page::home);
    h.frame();
    EXPECT_NE(saved_config().find("\"max_hr_bpm\": null"), std::string::npos);
}

TEST_F(ProfilePage, AMaximumTheRiderTypesIsStoredAndMovesTheZones) {
    rider().birth_year = static_cast<std::uint16_t>(year - 40);
    open();
    // Below the body rows, which may take the form past the window's bottom.
    ASSERT_TRUE(h.scroll_into_view("Max Heart Rate field"));
    // A Ctrl+click opens the field for typing, and what is typed replaces the old value. The value
    // is checked only after a click elsewhere has ended the edit.
    ASSERT_TRUE(h.ctrl_click("Max Heart Rate field"));
    h.type("200");
    ASSERT_TRUE(h.click("Max Heart Rate"));  // away from the field
    EXPECT_EQ(rider().max_hr_bpm, std::optional<std::uint16_t>(200));
    // 90-100 % of 200. The estimate for this rider of 40 would be 180 and would give 162–180
    // instead.
    EXPECT_TRUE(h.drawn("180\u2013200 bpm \u2014 VO2 Max"));
}

// Weights go to the nearest half kilogram: 72.3 is 144.6 halves, so 145 and 72.5 kg, while 72.2 is
// 144.4 halves, so 144 and 72.0 kg. Values out of range are moved to the nearer limit without a
// refusal, as 12 kg becomes 30.
TEST_F(ProfilePage, TypedValuesAreKeptInRangeAndOnTheirSteps) {
    struct Case {
        const char* field;
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {"Weight field", "72.3", 72.5f}, {"Weight field", "72.2", 72.0f},
        {"Weight field", "12", 30.0f},   {"Weight field", "450", 200.0f},
        {"Height field", "250", 220.0f}, {"Height field", "181", 181.0f},
        {"FTP field", "20", 50.0f},      {"FTP field", "9999", 600.0f},
        {"FTP field", "287", 287.0f},
    };
    open();
    // The page is opened once and all rows edit the same rider, each typing over what the row
    // before left.
    for (const Case& c : cases) {
        ASSERT_TRUE(h.ctrl_click(c.field)) << c.field;
        h.type(c.typed);
        ASSERT_TRUE(h.click("Rider Profiles"));
        const std::string field = c.field;
        // A field that is neither weight nor height is read as the FTP, so a row for another field
        // needs its own branch here.
        const float value = field == "Weight field"   ? rider().weight_kg
                            : field == "Height field" ? static_cast<float>(rider().height_cm)
                                                      : static_cast<float>(rider().ftp);
        EXPECT_FLOAT_EQ(value, c.expected) << c.field << " typed " << c.typed;
    }
}

// The bike's weight sits beside the rider's: 8 kg until typed, kept on 0.1 kg steps from 3 to
// 30 kg; anything else is refused with a word and the weight stays what it was.
TEST_F(ProfilePage, BikeWeightIsTypedBesideTheRidersAndRefusedOutsideItsRange) {
    // A refused row expects the weight left by the row before it, so the order of the rows
    // matters: "45" keeps the 7.3 that "7.34" stored. A typed 45 is refused, whereas a stored 50
    // is brought down to 30 when the page opens.
    struct Case {
        const char* typed;
        std::optional<float> kept;  // the bike weight afterwards
        bool refused;
    };
    const Case cases[] = {
        {"7.34", 7.3f, false}, {"45", 7.3f, true},    {"2.5", 7.3f, true}, {"-8", 7.3f, true},
        {"30", 30.0f, false},  {"30.2", 30.0f, true}, {"3", 3.0f, false},  {"11.96", 12.0f, false},
    };
    open();
    EXPECT_TRUE(h.drawn("Bike weight"));
    EXPECT_TRUE(h.drawn("Bike weight field"));
    EXPECT_EQ(rider().bike_weight_kg, std::nullopt);  // the 8 kg default, not stored
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Replaces the last row's message, so that a refusal found below can only come from this
        // row.
        h.app->show_status("");
        ASSERT_TRUE(h.ctrl_click("Bike weight field"));
        h.type(c.typed);
        ASSERT_TRUE(h.click("Rider Profiles"));
        // Stops here if nothing was stored, since the next line dereferences the optional.
        ASSERT_TRUE(rider().bike_weight_kg);
        EXPECT_FLOAT_EQ(*rider().bike_weight_kg, *c.kept);
        EXPECT_EQ(h.app->ui().status_message == "Bike weight must be between 3 and 30 kg",
                  c.refused);
    }
    // Saved with the profile; the rider's own weight untouched.
    EXPECT_FLOAT_EQ(rider().weight_kg, 75.0f);
    h.app->go_to(Page::home);
    h.frame();
    // The last row typed 11.96, which lands on 12.0.
    EXPECT_NE(saved_config().find("\"bike_weight_kg\": 12.0"), std::string::npos);
    const auto stored = storage::AppConfig::load(h.app->config_location()).active_profile();
    EXPECT_EQ(stored.bike_weight_kg, std::optional<float>(12.0f));
}

// With no CP stored, critical_power() answers with the FTP, here 260 W, and a W′ of 20 000 J.
// Typed values are held to 50-600 W for CP and 5-60 kJ for W′.
TEST_F(ProfilePage, CpFollowsTheFtpUntilTypedAndBothStayInARidersRange) {
    rider().ftp = 260;
    open();
    EXPECT_FALSE(rider().cp_watts);
    EXPECT_EQ(rider().critical_power(), (core::CpValues{260, 20000}));
    struct Case {
        const char* field;
        const char* typed;
        std::uint32_t cp;
        std::uint32_t w_prime;
    };
    // W′ is typed in kilojoules on steps of 0.1 and kept in joules: 18.44 becomes 18.4 kJ, so 18
    // 400 J. The rows build on each other, and the W′ rows expect the 272 W that the last CP row
    // left.
    const Case cases[] = {
        {"CP field", "20", 50, 20000},       {"CP field", "9999", 600, 20000},
        {"CP field", "272", 272, 20000},     {"W\u2032 field", "2", 272, 5000},
        {"W\u2032 field", "75", 272, 60000}, {"W\u2032 field", "18.44", 272, 18400},
    };
    h.scroll_to_end();
    for (const Case& c : cases) {
        ASSERT_TRUE(h.ctrl_click(c.field)) << c.field;
        h.type(c.typed);
        ASSERT_TRUE(h.click("CP"));  // away from the field
        // Both values are checked after every row, so an edit of one that moves the other is
        // caught.
        EXPECT_EQ(rider().critical_power().cp_watts, c.cp) << c.field << " typed " << c.typed;
        EXPECT_EQ(rider().critical_power().w_prime_joules, c.w_prime)
            << c.field << " typed " << c.typed;
    }
    h.app->go_to(Page::home);
    h.frame();
    EXPECT_NE(saved_config().find("\"cp_watts\": 272"), std::string::npos);
    EXPECT_NE(saved_config().find("\"w_prime_joules\": 18400"), std::string::npos);
}

TEST_F(ProfilePage, AvatarAndSexAreChosenByClicking) {
    open();
    ASSERT_TRUE(h.click("Avatar Purple"));
    // Avatars count from 0, which is Orange, so Purple is number 4.
    EXPECT_EQ(rider().avatar_id, 4);
    EXPECT_TRUE(h.drawn("Color: Purple"));
    // Two clicks: the first opens the list of choices, the second picks one from it.
    ASSERT_TRUE(h.click("Sex field"));
    ASSERT_TRUE(h.click("Female"));
    EXPECT_EQ(rider().sex, storage::Sex::Female);
}

// Each round adds 12 characters that take 16 bytes in UTF-8, so the twelve rounds come to 144
// characters and 192 bytes. The accented letters would show a cut made in the middle of a
// character.
TEST_F(ProfilePage, ANameLongerThanTheFieldKeepsEveryLetter) {
    open();
    const std::string before = rider().name;
    ASSERT_TRUE(h.click("Name field"));
    std::string typed;
    for (int i = 0; i < 12; ++i) typed += "\u0141\u00f3d\u017a \u00c9lodie-";
    h.type(typed);
    // A plain click keeps the old name and typing goes on after it, where a Ctrl+click on a number
    // field replaces the value.
    EXPECT_EQ(rider().name, before + typed);
    h.type("x");
    EXPECT_EQ(rider().name, before + typed + "x");
}

TEST_F(ProfilePage, SavingAndLeavingEachSaveAndPublishOnce) {
    open();
    rider().name = "Alex";
    // Both counters are read after the page is open, and only the differences are checked, so
    // saves made while setting up do not count.
    const auto saves = h.app->config_saves();
    const auto syncs = h.app->companion_syncs();
    h.scroll_to_end();
    ASSERT_TRUE(h.click("Save Profile"));
    EXPECT_EQ(h.app->config_saves(), saves + 1);
    EXPECT_EQ(h.app->companion_syncs(), syncs + 1);
    EXPECT_EQ(h.app->ui().status_message, std::optional<std::string>("Saved Alex"));
    EXPECT_NE(saved_config().find("\"Alex\""), std::string::npos);

    h.frame();
    h.frame();
    EXPECT_EQ(h.app->config_saves(), saves + 1);  // staying on the page saves nothing more
    h.app->go_to(Page::history);
    h.frame();
    // The second frame on the new page would show a save on leaving that is repeated with every
    // frame.
    h.frame();
    // Leaving saves and publishes again even though nothing was edited since "Save Profile".
    EXPECT_EQ(h.app->config_saves(), saves + 2);
    EXPECT_EQ(h.app->companion_syncs(), syncs + 2);
}

TEST_F(ProfilePage, RemoveRiderOnlyWithTwoRiders) {
    open();
    EXPECT_FALSE(h.drawn("Remove Rider"));
    ASSERT_TRUE(h.click("Add Rider"));
    ASSERT_EQ(h.app->config().profiles.size(), 2u);
    // A copy of the id, since the list it comes from changes when a rider is removed.
    const std::string first = h.app->config().profiles[0].id;
    ASSERT_TRUE(h.drawn("Remove Rider"));
    // Read after the rider was added, so only the publishing done by the removal is counted.
    const auto syncs = h.app->companion_syncs();
    h.scroll_to_end();
    ASSERT_TRUE(h.click("Remove Rider"));  // the new, active rider
    ASSERT_EQ(h.app->config().profiles.size(), 1u);
    EXPECT_EQ(h.app->config().active_profile_id, first);
    EXPECT_EQ(h.app->ui().status_message, std::optional<std::string>("Rider removed"));
    EXPECT_EQ(h.app->companion_syncs(), syncs + 1);
    EXPECT_FALSE(h.drawn("Remove Rider"));
    // The file is checked while still on the page: the removal does not wait for the save on
    // leaving.
    EXPECT_EQ(saved_config().find("Rider 2"), std::string::npos);
}

// The single step asks for 80 % of FTP for 600 s: 160 W at the old FTP of 200, 240 W at the new
// 300. A target worked out before the edit would therefore show.
TEST_F(ProfilePage, AWorkoutAfterAnFtpEditTargetsTheNewFtp) {
    set_up_rider(h, 200, {make_workout("Sweet Spot", {{600, 0.8f, 0.8f}})});
    open();
    ASSERT_TRUE(h.ctrl_click("FTP field"));
    h.type("300");
    ASSERT_TRUE(h.click("Rider Profiles"));
    ASSERT_EQ(rider().ftp, 300);

    h.app->go_to(Page::ride_setup);
    h.frame();
    h.app->select_workout(0);
    connect_devices(h);
    h.frame();
    // Throws away the commands queued so far, so the loop below sees only what the ride sends.
    h.take_commands();
    h.app->start_workout_ride();
    ride_for(h, 2s);
    // Without this flag the test would pass if no target were sent at all. Every target that is
    // sent must be 240 W.
    bool sent = false;
    for (const auto& c : h.take_commands()) {
        if (const auto* t = std::get_if<devices::command::SetTargetPower>(&c)) {
            EXPECT_EQ(t->watts, 240);  // 80 % of 300 W
            sent = true;
        }
    }
    EXPECT_TRUE(sent);
    EXPECT_EQ(h.app->ride()->target_power_w(), std::optional<float>(240.0f));
}

TEST_F(ProfilePage, WithoutHealthThereIsNoHealthSection) {
    open();
    EXPECT_FALSE(h.drawn("Apple Health"));
    EXPECT_FALSE(h.drawn("Import from Health"));
    EXPECT_FALSE(h.drawn("Enable Health Sync"));
}

// The profile page with health available; the tests set what it answers, and whether it grants
// access, through `store`. `signed_build` has to stay declared above `h`: members are built in
// that order, and the function given to `h` reads signed_build.path().
struct ProfileHealth : ::testing::Test {
    MemoryHealthStore store;
    SignedForHealth signed_build;
    UiHarness h{[this](app::AppEnvironment& env) {
        env.process.path = signed_build.path();
        env.health_available = [] { return true; };
    }};
    void open() {
        h.app->go_to(Page::profile);
        h.frame();
        h.frame();
        h.scroll_to_end();
    }
};

// The height arrives in metres: 1.786 m is 178.6 cm, kept as 179. The weight stays at 61.2 kg,
// though the same figure typed into the form would land on 61.0.
TEST_F(ProfileHealth, ImportFillsTheFormFromHealth) {
    store.sex = health::BiologicalSex::Female;
    store.latest = {{health::QuantityType::HeightMetres, 1.786},
                    {health::QuantityType::BodyMassKilograms, 61.2}};
    open();
    EXPECT_TRUE(h.drawn("Import height, weight, birth year, and sex from Apple Health"));
    ASSERT_TRUE(h.click("Import from Health"));
    const storage::RiderProfile& rider = h.app->config().active_profile();
    EXPECT_EQ(rider.height_cm, 179);
    EXPECT_FLOAT_EQ(rider.weight_kg, 61.2f);
    EXPECT_EQ(rider.sex, storage::Sex::Female);
    EXPECT_EQ(h.app->ui().status_message,
              std::optional<std::string>("Profile updated from Apple Health"));

    // A refusal that brings its own words has them shown as they are.
    store.authorization = {false, "Denied in Settings"};
    ASSERT_TRUE(h.click("Import from Health"));
    EXPECT_EQ(h.app->ui().status_message, std::optional<std::string>("Denied in Settings"));
}

TEST_F(ProfileHealth, EnablingSyncAsksForAccessOnce) {
    open();
    // A refusal without words gets the page's own message, and the sync stays off so that the
    // button can be clicked again.
    store.authorization = {false, std::nullopt};
    ASSERT_TRUE(h.click("Enable Health Sync"));
    EXPECT_FALSE(h.app->config().health_sync_enabled);
    EXPECT_EQ(h.app->ui().status_message,
              std::optional<std::string>("Health access was not granted"));
    store.authorization = {true, std::nullopt};
    ASSERT_TRUE(h.click("Enable Health Sync"));
    EXPECT_TRUE(h.app->config().health_sync_enabled);
    EXPECT_EQ(h.app->ui().status_message, std::optional<std::string>("Apple Health connected"));
    EXPECT_FALSE(h.drawn("Enable Health Sync"));  // only while the sync is off
    EXPECT_TRUE(h.drawn("Import from Health"));
}

}  // namespace
}  // namespace pelmora::testing

namespace pelmora::testing {
namespace {

TEST(ProfileFtpSuggestion, OfferedFromTheRidesAndTakenWithOneClick) {
    UiHarness h;
    set_up_rider(h, 250, {});
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    // 21 minutes held at 300 W: best 20 min 300 W, 95 % of it 285 W, 14 % above FTP 250.
    for (int i = 0; i < 21 * 60 * 4; ++i) {
        h.send(devices::event::TrainerData{300.0f, 90.0f, 34.0f, 0.0f});
        h.advance(250ms);
        // The qualified call picks the base harness's frame for these thousands of steps; the page
        // is drawn with h.frame() afterwards.
        h.AppHarness::frame();
    }
    h.app->end_workout_ride();
    h.app->go_to(app::Page::profile);
    h.frame();
    EXPECT_TRUE(h.drawn("Your rides suggest an FTP of 285 W (best 20 min on Jun 15: 300 W)"));
    ASSERT_TRUE(h.click("Use 285 W"));
    EXPECT_EQ(h.app->config().active_profile().ftp, 285);
    // Taking the suggestion saves at once; the page has not been left.
    EXPECT_EQ(storage::AppConfig::load(h.app->config_location()).active_profile().ftp, 285);
    h.frame();
    EXPECT_FALSE(h.drawn("Use 285 W"));  // nothing more to suggest
}

TEST(ProfileCpSuggestion, OfferedFromTheRidesAndTakenWithUse) {
    UiHarness h;
    set_up_rider(h, 250, {});
    connect_devices(h);
    h.frame();
    h.app->start_free_ride();
    // 3 min at 400 W, then 17 min at 250 W: the best 2 to 20 minutes fall from 400 W to
    // 272.5 W, a curve with a W′ of its own.
    for (int i = 0; i < 20 * 60 * 4; ++i) {
        const float watts = i < 3 * 60 * 4 ? 400.0f : 250.0f;
        h.send(devices::event::TrainerData{watts, 90.0f, 34.0f, 0.0f});
        h.advance(250ms);
        h.AppHarness::frame();
    }
    h.app->end_workout_ride();
    h.app->go_to(app::Page::profile);
    h.frame();
    // Kept as a copy, because the app's own suggestion is gone once it has been taken and the
    // saved values are compared with it after that.
    const auto offered = h.app->progress().cp_suggestion;
    ASSERT_TRUE(offered);
    // 5000 J is the least W′ the form keeps, so a larger one was not just raised to that limit.
    EXPECT_GT(offered->w_prime_joules, 5000u);
    EXPECT_TRUE(h.drawn(fmt::format("Your rides suggest CP {} W and W\u2032 {:.1f} kJ",
                                    offered->cp_watts, offered->w_prime_joules / 1000.0)));
    h.scroll_to_end();
    ASSERT_TRUE(h.click("Use"));
    const auto kept = storage::AppConfig::load(h.app->config_location()).active_profile();
    EXPECT_EQ(kept.critical_power(), *offered);
    // The CP itself must be stored; otherwise critical_power() would go on following the FTP.
    EXPECT_EQ(kept.cp_watts, std::optional<std::uint16_t>(offered->cp_watts));
    h.frame();
    EXPECT_FALSE(h.app->progress().cp_suggestion);  // nothing more to suggest
}

}  // namespace
}  // namespace pelmora::testing
