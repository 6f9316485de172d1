// Looking programs up in PATH: the rules that keep a stray file from being run instead.
#include "core/process.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pelmora::core {
namespace {

using testing::TempDir;

void make_program(const std::filesystem::path& path, mode_t mode) {
    testing::write_file(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), mode);
}

TEST(FindOnPath, TakesTheFirstExecutableAndSkipsEverythingElse) {
    TempDir dir;
    make_program(dir / "plain" / "tool", 0644);  // not executable
    make_program(dir / "first" / "tool", 0755);
    make_program(dir / "second" / "tool", 0755);
    const std::string path = (dir / "missing").string() + "::" + (dir / "plain").string() + ":" +
                             (dir / "first").string() + ":" + (dir / "second").string();
    EXPECT_EQ(find_on_path("tool", path), dir / "first" / "tool");
    EXPECT_EQ(find_on_path("other", path), std::nullopt);
}

TEST(FindOnPath, NeverSearchesTheWorkingDirectory) {
    TempDir dir;
    make_program(dir / "tool", 0755);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // An empty entry means "here" to a shell; to us it means nothing.
    EXPECT_EQ(find_on_path("tool", ":"), std::nullopt);
    EXPECT_EQ(find_on_path("tool", ""), std::nullopt);
    std::filesystem::current_path(old);
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
    EXPECT_NE(spawn_detached("/nonexistent/tool", "x"), std::nullopt);
}

}  // namespace
}  // namespace pelmora::core
