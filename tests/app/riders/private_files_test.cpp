// The rider's files are readable by the rider alone: everything the program writes in a fresh
// home (configuration, checkpoint, ride history, analyses, ride file, own workouts) is owner
// only, and what an earlier version left wider is narrowed at the next start.
#include "support/eventually.hpp"
#include "support/log_capture.hpp"
#include "support/ride_script.hpp"
#include "support/scoped_tz.hpp"

#include "storage/private_files.hpp"
#include "storage/ride_checkpoint.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;
namespace fs = std::filesystem;

// Puts an app harness through its file writing and then reads permission bits from disk. The first
// test saves the config, rides long enough for a checkpoint, ends the ride and walks the whole
// config folder. The second prepares a folder with wide modes and checks what constructing the
// harness did to it. mode_of reads one entry, and wider_than_owner applies it to a tree and
// returns text, so a failed comparison prints the offending paths.
void ride_steady(AppHarness& h, int seconds) {
    for (int k = 0; k < seconds; ++k) {
        h.send(ev::HeartRateReading{140});
        h.send(ev::TrainerData{200.0f, 90.0f, 36.0f, 10.0f * static_cast<float>(k)});
        ride_for(h, 1s);
    }
}

// lstat reads a symbolic link itself, not its target. The mask drops the file type and keeps the
// permission, setuid, setgid and sticky bits, so 0100644 becomes 0644. A failed call gives 0,
// which makes a missing entry show up as a wrong mode.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Every entry under `root` whose mode is not owner-only, as "path 0644".
std::vector<std::string> wider_than_owner(const fs::path& root) {
    std::vector<std::string> out;
    // The iterator visits what lies below root but not root itself, so a caller has to check that
    // folder separately.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const unsigned want =
            e.is_directory() ? storage::kPrivateDirMode : storage::kPrivateFileMode;
        const unsigned mode = mode_of(e.path());
        if (mode != want) {
            // The mask in mode_of caps the value at 07777, so four digits and the terminator fit.
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", mode);
            out.push_back(fs::relative(e.path(), root).string() + " " + octal);
        }
    }
    return out;
}

TEST(PrivateFiles, EverythingWrittenInAFreshHomeIsTheRidersAlone) {
    ScopedTz utc("UTC0");
    AppHarness h;
    const storage::ConfigLocation location = h.app->config_location();
    connect_devices(h);
    h.frame();
    h.app->save_config();
    h.app->start_free_ride();
    ride_steady(h, 65);
    // The checkpoint is written on a thread of its own.
    ASSERT_TRUE(eventually([&] { return fs::exists(storage::ride_checkpoint_path(location)); }));
    // Checked during the ride, because the walk at the end sees only what is still on disk by
    // then.
    EXPECT_EQ(mode_of(storage::ride_checkpoint_path(location)), storage::kPrivateFileMode);
    h.app->end_workout_ride();
    h.frame();

    // A file that was never written cannot be too wide, so the walk below proves something only
    // once these exist.
    for (const char* name : {"config.json", "ride_history.json", "rides"})
        EXPECT_TRUE(fs::exists(location.dir / name)) << name;
    EXPECT_FALSE(fs::is_empty(location.dir / "rides"));
    EXPECT_EQ(mode_of(location.dir), storage::kPrivateDirMode);
    EXPECT_EQ(wider_than_owner(location.dir), std::vector<std::string>{});
}

TEST(PrivateFiles, WhatAnEarlierVersionLeftWiderIsNarrowedAtStart) {
    const TempDir home;
    const fs::path dir = home / ".config" / "Torvel";
    fs::create_directories(dir / "rides");
    write_file(dir / "config.json",
               R"({"companion_link_token":"0123456789abcdef0123456789abcdef"})");
    write_file(dir / "rides" / "2026-06-15_0900_Free_Ride.fit", "ride");
    // Modes are set explicitly after writing, so the starting point does not depend on the umask
    // of the test run.
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(dir / "rides", fs::perms(0775));
    fs::permissions(dir / "config.json", fs::perms(0644));
    fs::permissions(dir / "rides" / "2026-06-15_0900_Free_Ride.fit", fs::perms(0664));

    // Has to exist before the harness, since the narrowing and its log line happen while the
    // harness is constructed.
    LogCapture log;
    AppHarness::Options options;
    options.environment = [&](app::AppEnvironment& env) {
        env.config_location = storage::ConfigLocation::at(dir);
    };
    AppHarness h(options);
    EXPECT_EQ(mode_of(dir), storage::kPrivateDirMode);
    EXPECT_EQ(mode_of(dir / "rides"), storage::kPrivateDirMode);
    EXPECT_EQ(mode_of(dir / "config.json"), storage::kPrivateFileMode);
    EXPECT_EQ(mode_of(dir / "rides" / "2026-06-15_0900_Free_Ride.fit"), storage::kPrivateFileMode);
    std::size_t lines = 0;
    // Each match adds 1, so the total shows that one summary line is logged rather than one per
    // entry.
    for (const auto& line : log.lines())
        lines += line.message.find("readable by this user only") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    // The four are the settings folder, rides, config.json and the ride file.
    EXPECT_TRUE(log.contains("Made 4 files and folders in " + dir.string()));
}

}  // namespace
}  // namespace pelmora::testing
