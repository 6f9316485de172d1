#include "storage/config.hpp"
#include "support/kept_copies.hpp"
#include "support/log_capture.hpp"
#include "support/read_only_dir.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;
using pelmora::testing::block_kept_copy_names;
using pelmora::testing::kept_copies;
using pelmora::testing::LogCapture;
using pelmora::testing::read_file;
using pelmora::testing::TempDir;
using pelmora::testing::unblock_kept_copy_names;
using pelmora::testing::write_file;
constexpr auto warn = logging::Level::warn;

constexpr std::string_view kConfigLogTarget = "pelmora::storage::config";
constexpr const char* kId = "00000000-0000-4000-8000-000000000001";

// The saved default configuration, byte for byte (no trailing newline).
constexpr std::string_view kDefaultConfigFile = R"({
  "profiles": [
    {
      "id": "00000000-0000-4000-8000-000000000001",
      "name": "Rider",
      "avatar_id": 0,
      "ftp": 200,
      "weight_kg": 75.0,
      "height_cm": 175,
      "sex": "male",
      "birth_year": null,
      "max_hr_bpm": null
    }
  ],
  "active_profile_id": "00000000-0000-4000-8000-000000000001",
  "wheel_circumference_mm": 2096,
  "saved_trainer": null,
  "saved_hr": null,
  "saved_power_meter": null,
  "saved_cadence_sensor": null,
  "use_kmh": true,
  "health_sync_enabled": true,
  "companion_enabled": true,
  "companion_paired_addresses": [],
  "companion_link_token": ""
})";

class ConfigTest : public ::testing::Test {
  protected:
    TempDir root;
    ConfigLocation location = ConfigLocation::at(root / "Torvel");
    fs::path file = root / "Torvel" / "config.json";

    AppConfig fixed_defaults() {
        AppConfig config = AppConfig::defaults();
        config.profiles[0].id = kId;
        config.active_profile_id = kId;
        return config;
    }
    AppConfig load_text(std::string_view text) {
        write_file(file, text);
        return AppConfig::load(location);
    }
};

TEST_F(ConfigTest, SavedDefaultConfigurationBytes) {
    fixed_defaults().save(location);
    EXPECT_EQ(read_file(file), kDefaultConfigFile);
}

TEST_F(ConfigTest, SavedDevicesAndFloatsKeepTheirForms) {
    AppConfig config = fixed_defaults();
    config.profiles[0].weight_kg = 68.1f;
    config.profiles[0].birth_year = 1990;
    config.saved_devices[core::DeviceRole::Trainer] = core::SavedDevice{"AA:BB", "KICKR"};
    config.saved_devices[core::DeviceRole::CadenceSensor] = core::SavedDevice{"CC:DD", "Crank"};
    config.use_kmh = false;
    config.companion_paired_addresses = {"192.168.1.20", "fe80::1"};
    config.save(location);
    const std::string text = read_file(file);
    EXPECT_NE(text.find("\"weight_kg\": 68.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"birth_year\": 1990,"), std::string::npos);
    EXPECT_NE(
        text.find("  \"saved_trainer\": {\n    \"id\": \"AA:BB\",\n    \"name\": \"KICKR\"\n  },\n"
                  "  \"saved_hr\": null,\n  \"saved_power_meter\": null,\n"
                  "  \"saved_cadence_sensor\": {\n    \"id\": \"CC:DD\",\n    \"name\": "
                  "\"Crank\"\n  },\n  \"use_kmh\": false,"),
        std::string::npos)
        << text;
    EXPECT_EQ(AppConfig::load(location), config);
}

TEST_F(ConfigTest, AFileWrittenBeforeThePowerMeterAndCadenceRolesLoadsUnchanged) {
    std::string older(kDefaultConfigFile);
    const std::string added = "  \"saved_power_meter\": null,\n  \"saved_cadence_sensor\": null,\n";
    older.erase(older.find(added), added.size());
    const std::string with_hr = "\"saved_hr\": null";
    older.replace(older.find(with_hr), with_hr.size(),
                  R"("saved_hr": {"id": "H", "name": "Strap"})");
    LogCapture log;
    const AppConfig config = load_text(older);
    AppConfig expected = fixed_defaults();
    expected.saved_devices[core::DeviceRole::HeartRate] = core::SavedDevice{"H", "Strap"};
    EXPECT_EQ(config, expected);
    EXPECT_FALSE(config.saved_devices[core::DeviceRole::PowerMeter]);
    EXPECT_FALSE(config.saved_devices[core::DeviceRole::CadenceSensor]);
    EXPECT_TRUE(kept_copies(file).empty());
    // The fixture's file is made with the test's umask: narrowing it is all there is to say.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.target, "pelmora::storage::private_files") << line.message;
}

TEST_F(ConfigTest, NoFileGivesDefaultsSilentlyAndWritesNothing) {
    LogCapture log;
    const AppConfig config = AppConfig::load(location);
    ASSERT_EQ(config.profiles.size(), 1u);
    EXPECT_EQ(config.profiles[0].name, "Rider");
    EXPECT_EQ(config.active_profile_id, config.profiles[0].id);
    EXPECT_EQ(config.wheel_circumference_mm, 2096);
    EXPECT_FALSE(config.saved_devices[core::DeviceRole::Trainer]);
    EXPECT_FALSE(config.saved_devices[core::DeviceRole::HeartRate]);
    EXPECT_TRUE(config.use_kmh && config.health_sync_enabled && config.companion_enabled);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigTest, EmptyProfilesAreRepaired) {
    const AppConfig config = load_text(
        R"({"profiles": [], "active_profile_id": "", "wheel_circumference_mm": 2096, "use_kmh": true})");
    ASSERT_EQ(config.profiles.size(), 1u);
    EXPECT_EQ(config.profiles[0].name, "Rider");
    EXPECT_EQ(config.active_profile().id, config.profiles[0].id);
    EXPECT_TRUE(config.health_sync_enabled);
    EXPECT_TRUE(config.companion_enabled);
}

TEST_F(ConfigTest, DanglingActiveIdAndNullDevicesAndUnknownKeys) {
    const AppConfig config =
        load_text(R"({"profiles": [{"id": "a", "name": "A", "ftp": 1, "weight_kg": 2},
        {"id": "b", "name": "B", "ftp": 1, "weight_kg": 2}], "active_profile_id": "zzz",
        "wheel_circumference_mm": 2100, "saved_trainer": null, "use_kmh": false,
        "companion_enabled": false, "theme": "dark"})");
    EXPECT_EQ(config.active_profile_id, "a");
    EXPECT_EQ(config.wheel_circumference_mm, 2100);
    EXPECT_FALSE(config.saved_devices[core::DeviceRole::Trainer]);
    EXPECT_FALSE(config.use_kmh);
    EXPECT_TRUE(config.health_sync_enabled);
    EXPECT_FALSE(config.companion_enabled);
    // Files from before pairing load as they are, with no phone paired and no link yet.
    EXPECT_TRUE(config.companion_paired_addresses.empty());
    EXPECT_TRUE(config.companion_link_token.empty());
}

TEST_F(ConfigTest, TheCompanionLinkTokenIsKept) {
    AppConfig config = fixed_defaults();
    config.companion_link_token = "0123456789abcdef0123456789abcdef";
    config.save(location);
    EXPECT_NE(
        read_file(file).find("  \"companion_link_token\": \"0123456789abcdef0123456789abcdef\"\n}"),
        std::string::npos);
    EXPECT_EQ(AppConfig::load(location), config);
}

TEST_F(ConfigTest, TheRidersChoicesOnRoutesAndSoundAreKeptOnlyWhenMade) {
    // The defaults write neither key (the default file above has none).
    EXPECT_TRUE(load_text(R"({"wheel_circumference_mm": 2096, "use_kmh": true})").coach_sound);
    AppConfig config = fixed_defaults();
    config.coach_sound = false;
    config.route_difficulty_pct = 40;
    config.save(location);
    EXPECT_NE(read_file(file).find("  \"route_difficulty_pct\": 40,\n  \"coach_sound\": false\n}"),
              std::string::npos);
    EXPECT_EQ(AppConfig::load(location), config);
    // A difficulty beyond 100 % reads as 100 %.
    EXPECT_EQ(load_text(R"({"wheel_circumference_mm": 2096, "use_kmh": true,
        "route_difficulty_pct": 250, "coach_sound": true})")
                  .route_difficulty_pct,
              100);
}

TEST_F(ConfigTest, PairedPhonesAreKeptOnceEach) {
    const AppConfig config = load_text(R"({"wheel_circumference_mm": 2096, "use_kmh": true,
        "companion_paired_addresses": ["192.168.1.20", "192.168.1.21", "192.168.1.20"]})");
    EXPECT_EQ(config.companion_paired_addresses,
              (std::vector<std::string>{"192.168.1.20", "192.168.1.21"}));
}

TEST_F(ConfigTest, MissingRequiredKeyFallsBackToTheLegacyLayout) {
    for (const char* missing : {"use_kmh", "wheel_circumference_mm"}) {
        std::string text = R"({"profiles": [{"id": "a", "name": "A", "ftp": 1, "weight_kg": 2},
            {"id": "b", "name": "B", "ftp": 1, "weight_kg": 2}], "active_profile_id": "b",
            "saved_hr": {"id": "H", "name": "Strap"}, "companion_enabled": false)";
        text += std::string(missing) == "use_kmh" ? R"(, "wheel_circumference_mm": 2000})"
                                                  : R"(, "use_kmh": false})";
        const AppConfig config = load_text(text);
        ASSERT_EQ(config.profiles.size(), 2u) << missing;
        EXPECT_EQ(config.active_profile_id, "b");
        EXPECT_EQ(config.saved_devices[core::DeviceRole::HeartRate],
                  (core::SavedDevice{"H", "Strap"}));
        EXPECT_FALSE(config.saved_devices[core::DeviceRole::PowerMeter]);
        EXPECT_TRUE(config.companion_enabled);  // the legacy layout had no such switch
        EXPECT_TRUE(kept_copies(file).empty());
    }
}

TEST_F(ConfigTest, LegacySingleRiderMigration) {
    const AppConfig config =
        load_text(R"({"ftp": 250, "weight_kg": 68.5, "saved_trainer_id": "X"})");
    ASSERT_EQ(config.profiles.size(), 1u);
    const RiderProfile& rider = config.profiles[0];
    EXPECT_EQ(rider.name, "Rider");
    EXPECT_EQ(rider.ftp, 250);
    EXPECT_EQ(rider.weight_kg, 68.5f);
    EXPECT_EQ(rider.height_cm, 175);
    EXPECT_EQ(rider.sex, Sex::Male);
    EXPECT_EQ(config.active_profile_id, rider.id);
    EXPECT_EQ(config.saved_devices[core::DeviceRole::Trainer], (core::SavedDevice{"X", ""}));
    EXPECT_FALSE(config.saved_devices[core::DeviceRole::HeartRate]);
    EXPECT_EQ(config.wheel_circumference_mm, 2096);
    EXPECT_EQ(
        read_file(file),
        R"({"ftp": 250, "weight_kg": 68.5, "saved_trainer_id": "X"})");  // written only by save
}

TEST_F(ConfigTest, LegacyDetails) {
    // Explicit devices win over bare ids; null means not given; the legacy active id is dropped
    // when there is no profile list.
    const AppConfig a =
        load_text(R"({"saved_trainer": {"id": "T", "name": "Trainer"}, "saved_trainer_id": "X",
        "saved_hr_id": "H", "height_cm": null, "sex": "female", "use_kmh": false,
        "health_sync_enabled": false, "active_profile_id": "gone", "profiles": []})");
    EXPECT_EQ(a.saved_devices[core::DeviceRole::Trainer], (core::SavedDevice{"T", "Trainer"}));
    EXPECT_EQ(a.saved_devices[core::DeviceRole::HeartRate], (core::SavedDevice{"H", ""}));
    EXPECT_EQ(a.profiles[0].height_cm, 175);
    EXPECT_EQ(a.profiles[0].sex, Sex::Female);
    EXPECT_EQ(a.active_profile_id, a.profiles[0].id);
    EXPECT_FALSE(a.use_kmh);
    EXPECT_FALSE(a.health_sync_enabled);

    const AppConfig b =
        load_text(R"({"profiles": [{"id": "p", "name": "P", "ftp": 1, "weight_kg": 2},
        {"id": "q", "name": "Q", "ftp": 1, "weight_kg": 2}], "active_profile_id": "nobody"})");
    EXPECT_EQ(b.active_profile_id, "p");
}

TEST_F(ConfigTest, UnusableFilesFallBackWarnAndKeepTheRidersBytes) {
    struct Case {
        const char* name;
        std::string text;
        const char* warning;  // "read" or "parse"
    };
    const std::vector<Case> cases = {
        {"truncated", R"({"profiles": [{"id": "a", "name": "A", "ft)", "parse"},
        {"wrong type", R"({"wheel_circumference_mm": "2096", "use_kmh": true})", "parse"},
        {"out of range", R"({"wheel_circumference_mm": 70000, "use_kmh": true})", "parse"},
        {"profile without ftp",
         R"({"profiles": [{"id": "a", "name": "A", "weight_kg": 2}], "wheel_circumference_mm": 1, "use_kmh": true})",
         "parse"},
        {"duplicate key", R"({"wheel_circumference_mm": 2096, "use_kmh": true, "use_kmh": false})",
         "parse"},
        {"array", "[]", "parse"},
        {"trailing text", R"({"wheel_circumference_mm": 2096, "use_kmh": true} x)", "parse"},
        {"empty", "", "parse"},
        {"invalid UTF-8", "{\"profiles\": [], \"active_profile_id\": \"\xff\"}", "read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "Torvel");
        LogCapture log;
        const AppConfig config = load_text(c.text);
        ASSERT_EQ(config.profiles.size(), 1u);
        EXPECT_EQ(config.profiles[0].name, "Rider");
        const std::string message =
            std::string(std::string_view(c.warning) == "read" ? "Could not read config at "
                                                              : "Could not parse config at ") +
            file.string();
        EXPECT_TRUE(log.has(warn, kConfigLogTarget, message));
        EXPECT_EQ(read_file(file), c.text);
        const auto copies = kept_copies(file);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read_file(copies[0]), c.text);
        EXPECT_TRUE(log.has(warn, kConfigLogTarget,
                            "Kept a copy of the unusable config at " + copies[0].string()));

        // Saving the defaults now replaces config.json, but the rider's bytes stay in the copy.
        config.save(location);
        EXPECT_EQ(read_file(copies[0]), c.text);
    }
}

TEST_F(ConfigTest, KeptCopiesAreStampedInUtcNeverOverwrittenNorRepeated) {
    location.hooks.now = [] {
        return std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours{7};
    };
    load_text("{");
    load_text("{");  // the same bytes again: kept once
    load_text("[");
    EXPECT_EQ(kept_copies(file).size(), 2u);
    EXPECT_EQ(read_file(root / "Torvel" / "config.json.unreadable-20250314T070000Z"), "{");
    EXPECT_EQ(read_file(root / "Torvel" / "config.json.unreadable-20250314T070000Z-2"), "[");
}

TEST_F(ConfigTest, AFolderWhereTheFileShouldBe) {
    fs::create_directories(file);
    LogCapture log;
    const AppConfig config = AppConfig::load(location);
    EXPECT_EQ(config.profiles.size(), 1u);
    EXPECT_TRUE(log.has(warn, kConfigLogTarget, "Could not read config at " + file.string()));
    EXPECT_TRUE(kept_copies(file).empty());

    config.save(location);
    EXPECT_TRUE(log.contains("Could not write config to " + file.string() + ": "));
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(ConfigTest, SaveReportsAFolderThatCannotBeCreated) {
    write_file(root / "blocked", "a file");
    const ConfigLocation blocked = ConfigLocation::at(root / "blocked" / "Torvel");
    LogCapture log;
    fixed_defaults().save(blocked);
    EXPECT_TRUE(log.contains("Could not create config dir " +
                             (root / "blocked" / "Torvel").string() + ": "));
    EXPECT_EQ(read_file(root / "blocked"), "a file");
}

TEST_F(ConfigTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
    fixed_defaults().save(location);
    const ReadOnlyDir read_only(root / "Torvel");
    if (!read_only.active()) GTEST_SKIP() << "no way to make a folder read-only here";
    AppConfig changed = fixed_defaults();
    changed.use_kmh = false;
    LogCapture log;
    changed.save(location);
    EXPECT_TRUE(log.contains("Could not write config to " + file.string() + ": "));
    EXPECT_EQ(read_file(file), kDefaultConfigFile);
}

TEST_F(ConfigTest, ACrashBeforeTheRenameLeavesTheOldFile) {
    fixed_defaults().save(location);
    AppConfig changed = fixed_defaults();
    changed.profiles[0].name = "Changed";
    ConfigLocation crashing = location;
    fs::path temp;
    crashing.hooks.before_replace = [&temp](const fs::path& t) {
        temp = t;
        return false;  // the process dies here
    };
    changed.save(crashing);
    EXPECT_TRUE(fs::exists(temp));  // the new bytes never reached config.json
    EXPECT_EQ(read_file(file), kDefaultConfigFile);
    EXPECT_EQ(AppConfig::load(location), fixed_defaults());

    changed.save(location);  // the next run saves normally over the leftover
    EXPECT_EQ(AppConfig::load(location), changed);
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(ConfigTest, SavingThroughASymlinkKeepsTheLink) {
    fs::create_directories(root / "Torvel");
    write_file(root / "dotfiles.json", "");
    fs::create_symlink(root / "dotfiles.json", file);
    fixed_defaults().save(location);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(root / "dotfiles.json"), kDefaultConfigFile);
}

// A copy can fail while the folder still takes new files; then the save must wait rather than
// replace the rider's file, and keep trying at every save.
TEST_F(ConfigTest, ASaveWaitsUntilTheUnusableFileHasACopy) {
    location.hooks.now = [] {
        return std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + std::chrono::hours{7};
    };
    const std::string stamp = "20250314T070000Z";
    const std::string text = R"({"profiles": [{"id": "a", "name": "Anna", "ftp": 2)";
    fs::create_directories(root / "Torvel");
    block_kept_copy_names(file, stamp);
    LogCapture log;
    AppConfig config = load_text(text);
    EXPECT_TRUE(log.contains("Could not keep a copy of the config at " + file.string()));

    for (int save = 0; save < 2; ++save) {
        config.save(location);
        EXPECT_EQ(read_file(file), text);
    }
    EXPECT_TRUE(log.has(warn, kConfigLogTarget,
                        "Not saving config to " + file.string() +
                            ": could not keep a copy of the unusable file there: too many kept "
                            "copies"));
    config.add_profile(location, "Bea");  // profile changes save too
    EXPECT_EQ(read_file(file), text);

    // Once a copy can be made, the next save makes it first and then writes.
    unblock_kept_copy_names(file, stamp);
    config.save(location);
    const fs::path copy = root / "Torvel" / ("config.json.unreadable-" + stamp);
    EXPECT_EQ(read_file(copy), text);
    EXPECT_TRUE(
        log.has(warn, kConfigLogTarget, "Kept a copy of the unusable config at " + copy.string()));
    EXPECT_EQ(AppConfig::load(location), config);
    EXPECT_EQ(kept_copies(file).size(), 1u);
}

// The usual way a copy fails: the folder takes no new files at start, and is writable again
// by the time of the save.
TEST_F(ConfigTest, AnUnusableFileLeftWithoutACopyIsKeptBeforeTheNextSave) {
    write_file(file, "{");
    AppConfig config;
    {
        const ReadOnlyDir read_only(root / "Torvel");
        if (!read_only.active()) GTEST_SKIP() << "no way to make a folder read-only here";
        LogCapture log;
        config = AppConfig::load(location);
        EXPECT_TRUE(log.contains("Could not keep a copy of the config at " + file.string()));
        config.save(location);
        EXPECT_EQ(read_file(file), "{");
    }
    config.save(location);
    const auto copies = kept_copies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), "{");
    EXPECT_EQ(AppConfig::load(location), config);
}

// A file made unusable while the program runs (an edit by hand, say) is kept before the
// save replaces it, just as one found unusable at start.
TEST_F(ConfigTest, AFileBrokenAfterLoadingIsKeptBeforeTheSave) {
    fixed_defaults().save(location);
    AppConfig config = AppConfig::load(location);
    write_file(file, "{ half an edit");
    config.save(location);
    const auto copies = kept_copies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), "{ half an edit");
    EXPECT_EQ(read_file(file), kDefaultConfigFile);
}

TEST_F(ConfigTest, ProfileOperations) {
    AppConfig config = fixed_defaults();
    const std::string id = config.add_profile(location, "Bea");
    EXPECT_EQ(config.profiles.size(), 2u);
    EXPECT_EQ(config.active_profile_id, id);
    EXPECT_EQ(config.active_profile().name, "Bea");
    EXPECT_EQ(AppConfig::load(location), config);  // saved

    fs::remove(file);
    EXPECT_FALSE(config.switch_profile(location, "nobody"));
    EXPECT_FALSE(config.remove_profile(location, "nobody"));
    EXPECT_FALSE(fs::exists(file));  // refused operations do not write
    EXPECT_TRUE(config.switch_profile(location, kId));
    EXPECT_EQ(AppConfig::load(location).active_profile_id, kId);

    config.add_profile(location, "Cy");
    EXPECT_TRUE(config.remove_profile(location, config.active_profile_id));  // Cy was active
    EXPECT_EQ(config.active_profile_id, kId);                                // the first remaining
    EXPECT_TRUE(config.remove_profile(location, kId));
    EXPECT_EQ(config.active_profile().name, "Bea");
    fs::remove(file);
    EXPECT_FALSE(config.remove_profile(location, config.active_profile_id));  // the last one stays
    EXPECT_EQ(config.profiles.size(), 1u);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigTest, ActiveProfileLookups) {
    AppConfig config = fixed_defaults();
    config.profiles.push_back(RiderProfile::create("Bea"));
    config.active_profile_id = "dangling";
    EXPECT_EQ(config.active_profile().id, kId);
    EXPECT_EQ(config.active_profile_id, "dangling");
    config.active_profile_mut().ftp = 300;
    EXPECT_EQ(config.active_profile_id, kId);  // repaired, not saved
    EXPECT_EQ(config.profiles[0].ftp, 300);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ConfigTest, LoadMigratesFromTheLegacyFolderAndTheFirstSaveEndsIt) {
    TempDir home;
    const ConfigLocation real =
        ConfigLocation::from_environment({std::nullopt, home.path().string(), std::nullopt});
    write_file(home / ".pelmora" / "config.json", R"({"ftp": 280})");
    AppConfig config = AppConfig::load(real);
    EXPECT_EQ(config.active_profile().ftp, 280);
    config.save(real);
    write_file(home / ".pelmora" / "ride_history.json", "[]");
    config_dir(real);
    EXPECT_FALSE(fs::exists(real.dir / "ride_history.json"));
    EXPECT_EQ(read_file(home / ".pelmora" / "config.json"), R"({"ftp": 280})");
}

}  // namespace
}  // namespace pelmora::storage
