// Looking programs up in PATH: the rules that keep a stray file from being run instead.
#include "core/process.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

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

// The helper's own process, found among our children by its name.
std::optional<int> child_named(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (int pid; children >> pid;) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string found;
            std::getline(comm, found);
            if (found == name) return pid;
        }
    }
    return std::nullopt;
}

TEST(SpawnDetached, TheHelperGetsOnlyStandardInputOutputAndError) {
    // Descriptors opened without close-on-exec, as a library might.
    const int file = ::open("/dev/null", O_RDONLY);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(socket, 0);
    ASSERT_EQ(spawn_detached("/bin/sleep", "3"), std::nullopt);
    std::optional<int> pid;
    for (int i = 0; i < 200 && !pid; ++i) {
        pid = child_named("sleep");
        if (!pid) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(pid);
    // The program's own loader opens its libraries for a moment after the exec: an inherited
    // descriptor stays, a passing one is gone within the wait.
    const std::set<std::string> standard{"0", "1", "2"};
    std::set<std::string> fds;
    for (int i = 0; i < 200 && fds != standard; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fds.clear();
        std::error_code ec;
        for (const auto& fd :
             std::filesystem::directory_iterator("/proc/" + std::to_string(*pid) + "/fd", ec))
            fds.insert(fd.path().filename().string());
    }
    EXPECT_EQ(fds, standard);
    ::kill(*pid, SIGTERM);
    ::close(file);
    ::close(socket);
}

TEST(DescriptorLimit, TheSoftLimitIsRaisedToTheHardOne) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max <= 64) GTEST_SKIP() << "no room to lower the soft limit";
    rlimit lowered = saved;
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    raise_descriptor_limit();
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace pelmora::core
