// Folders and files the storage code makes are owner-only, whatever the umask or the mode of
// the file they replace or copy.
#include "storage/private_files.hpp"

#include "storage/atomic_file.hpp"
#include "storage/config_dir.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pelmora::storage {
namespace {

namespace fs = std::filesystem;

// Returns the permission bits, including the set-ID and sticky bits. lstat looks at a symbolic
// link itself and not at its target. A failure gives 0, so a path that does not exist fails the
// comparisons.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(PrivateFiles, NewFoldersAreOwnerOnlyAndExistingOnesAreLeftAlone) {
    const testing::TempDir home;
    fs::create_directory(home / "shared");
    // The mode is set explicitly because the one create_directory gives depends on the umask.
    fs::permissions(home / "shared", fs::perms(0755));
    std::error_code ec;
    // Two levels are missing, and both must come out private, not just the last one.
    EXPECT_TRUE(create_private_directories(home / "shared" / "a" / "b", ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(mode_of(home / "shared"), 0755u);
    EXPECT_EQ(mode_of(home / "shared" / "a"), kPrivateDirMode);
    EXPECT_EQ(mode_of(home / "shared" / "a" / "b"), kPrivateDirMode);
    // False without an error means the folder was already there. With a plain file in the way, as
    // below, the result is also false but ec is set, so a caller needs ec to tell them apart.
    EXPECT_FALSE(create_private_directories(home / "shared" / "a", ec));
    EXPECT_FALSE(ec);
    testing::write_file(home / "file", "x");
    EXPECT_FALSE(create_private_directories(home / "file", ec));
    EXPECT_TRUE(ec);
}

TEST(PrivateFiles, WrittenReplacedAndCopiedFilesAreOwnerOnly) {
    struct Case {
        const char* name;
        // Carries out one way of making a file inside dir and returns the path whose mode is then
        // checked.
        std::function<fs::path(const fs::path& dir)> write;
    };
    const std::vector<Case> cases = {
        {"a new file",
         [](const fs::path& dir) {
             EXPECT_EQ(write_file_atomically(dir / "new.json", "{}"), std::nullopt);
             return dir / "new.json";
         }},
        {"replacing a wider file",
         [](const fs::path& dir) {
             testing::write_file(dir / "old.json", "{}");
             // Starts from a mode that others can read, so a replacement that took over the old
             // file's mode would be noticed.
             fs::permissions(dir / "old.json", fs::perms(0644));
             EXPECT_EQ(write_file_atomically(dir / "old.json", "[]"), std::nullopt);
             return dir / "old.json";
         }},
        {"a copy kept aside",
         [](const fs::path& dir) {
             testing::write_file(dir / "bad.json", "{");
             fs::permissions(dir / "bad.json", fs::perms(0644));
             // If no copy was made, the path falls back to a file that does not exist, and the
             // loop's existence check fails.
             return keep_copy_aside(dir / "bad.json", std::chrono::system_clock::now())
                 .path.value_or(dir / "none");
         }},
        {"a file moved over from the older folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / ".pelmora");
             testing::write_file(dir / ".pelmora" / "config.json", "{}");
             fs::permissions(dir / ".pelmora" / "config.json", fs::perms(0644));
             ConfigLocation location;
             location.dir = dir / "Torvel";
             location.legacy_dir = dir / ".pelmora";
             // The call to config_dir does the move, so it must come before the file is looked for
             // in the new folder.
             EXPECT_EQ(mode_of(config_dir(location)), kPrivateDirMode);
             return location.dir / "config.json";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, which lives until the checks on the written file are
        // done.
        const testing::TempDir home;
        const fs::path written = c.write(home.path());
        ASSERT_TRUE(fs::exists(written));
        EXPECT_EQ(mode_of(written), kPrivateFileMode);
    }
}

}  // namespace
}  // namespace pelmora::storage
