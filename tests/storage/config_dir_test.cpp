#include "storage/config_dir.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;
using pelmora::testing::read_file;
using pelmora::testing::TempDir;
using pelmora::testing::write_file;

TEST(ConfigLocation, FollowsXdgThenHomeThenPasswdThenCurrentFolder) {
    struct Case {
        ConfigEnvironment env;
        const char* dir;
        const char* legacy;
    };
    const std::vector<Case> cases = {
        {{"/xdg", "/home/a", "/pw"}, "/xdg/Torvel", "/home/a/.pelmora"},
        {{"", "/home/a", "/pw"}, "/home/a/.config/Torvel", "/home/a/.pelmora"},
        {{"relative/xdg", "/home/a", std::nullopt}, "/home/a/.config/Torvel", "/home/a/.pelmora"},
        {{std::nullopt, "", "/pw"}, "/pw/.config/Torvel", "/pw/.pelmora"},
        {{std::nullopt, std::nullopt, "/pw"}, "/pw/.config/Torvel", "/pw/.pelmora"},
        {{std::nullopt, std::nullopt, std::nullopt}, "./Torvel", "./.pelmora"},
        {{"/xdg", std::nullopt, std::nullopt}, "/xdg/Torvel", "./.pelmora"},
    };
    for (const Case& c : cases) {
        const ConfigLocation location = ConfigLocation::from_environment(c.env);
        EXPECT_EQ(location.dir, fs::path(c.dir));
        EXPECT_EQ(location.legacy_dir, fs::path(c.legacy));
    }
}

class ConfigDirTest : public ::testing::Test {
  protected:
    TempDir home;
    ConfigLocation location =
        ConfigLocation::from_environment({std::nullopt, home.path().string(), std::nullopt});
    fs::path legacy = home / ".pelmora";
    fs::path dir = home / ".config" / "Torvel";
};

TEST_F(ConfigDirTest, CreatesTheFolderWithoutALegacyFolder) {
    EXPECT_EQ(config_dir(location), dir);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ConfigDirTest, MigratesConfigHistoryAndExactlyZwoWorkouts) {
    write_file(legacy / "config.json", "{\"old\": 1}");
    write_file(legacy / "ride_history.json", "[]");
    fs::create_directories(legacy / "workouts" / "nested.zwo");
    write_file(legacy / "workouts" / "a.zwo", "A");
    write_file(legacy / "workouts" / "b.ZWO", "B");
    write_file(legacy / "workouts" / "c.zwo.bak", "C");
    write_file(legacy / "workouts" / "notes.txt", "N");

    EXPECT_EQ(config_dir(location), dir);
    EXPECT_EQ(read_file(dir / "config.json"), "{\"old\": 1}");
    EXPECT_EQ(read_file(dir / "ride_history.json"), "[]");
    EXPECT_EQ(read_file(dir / "workouts" / "a.zwo"), "A");
    std::vector<fs::path> workouts;
    for (const auto& entry : fs::directory_iterator(dir / "workouts"))
        workouts.push_back(entry.path().filename());
    EXPECT_EQ(workouts, std::vector<fs::path>{"a.zwo"});
    // The legacy folder is left as it was.
    EXPECT_EQ(read_file(legacy / "config.json"), "{\"old\": 1}");
}

TEST_F(ConfigDirTest, NeverOverwritesFilesInTheNewFolder) {
    write_file(legacy / "ride_history.json", "[\"old\"]");
    write_file(legacy / "workouts" / "a.zwo", "old");
    write_file(dir / "ride_history.json", "[\"new\"]");
    write_file(dir / "workouts" / "a.zwo", "new");
    config_dir(location);
    EXPECT_EQ(read_file(dir / "ride_history.json"), "[\"new\"]");
    EXPECT_EQ(read_file(dir / "workouts" / "a.zwo"), "new");
}

TEST_F(ConfigDirTest, RetriesUntilANewConfigExistsThenStops) {
    fs::create_directories(legacy);
    config_dir(location);  // nothing to move yet
    write_file(legacy / "ride_history.json", "[1]");
    config_dir(location);  // no config.json in the new folder: tried again
    EXPECT_EQ(read_file(dir / "ride_history.json"), "[1]");

    write_file(dir / "config.json", "{}");
    write_file(legacy / "workouts" / "late.zwo", "L");
    config_dir(location);
    EXPECT_FALSE(fs::exists(dir / "workouts" / "late.zwo"));
}

TEST_F(ConfigDirTest, SameFolderMeansNoMigration) {
    ConfigLocation same = location;
    same.legacy_dir = same.dir;
    write_file(dir / "ride_history.json", "[]");
    EXPECT_EQ(config_dir(same), dir);
    EXPECT_EQ(read_file(dir / "ride_history.json"), "[]");
}

TEST_F(ConfigDirTest, ABlockedFolderIsNotAnErrorHere) {
    // A file where the folder should be: config_dir still returns the path; reads and saves
    // report the problem later.
    write_file(home / ".config", "not a folder");
    EXPECT_EQ(config_dir(location), dir);
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace pelmora::storage
