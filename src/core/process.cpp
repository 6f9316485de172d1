/*
 * Looks up executables in a PATH-style list, starts them as child processes without waiting, and
 * raises this process's descriptor limit. Both launch forms end in the three-argument overload,
 * which spawns first and then leaves the child's pid to a detached thread. The returned text
 * covers only a failed start; how the program ended goes to the callback.
 */
#include "core/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace pelmora::core {

std::optional<std::filesystem::path> find_on_path(const std::string& program,
                                                  const std::string& search_path) {
    std::istringstream dirs(search_path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        auto candidate = std::filesystem::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> spawn_detached(const std::filesystem::path& exe,
                                          const std::string& argument) {
    return spawn_detached(exe, std::vector<std::string>{argument}, nullptr);
}

std::optional<std::string> spawn_detached(const std::filesystem::path& exe,
                                          std::vector<std::string> arguments,
                                          std::function<void(bool succeeded)> on_exit) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Only standard input, output and error: a browser started from here must not keep the
    // companion's port or a ride file open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string program = exe.string();
    // The argv entries point into `program` and `arguments`, so neither may change before
    // posix_spawn returns.
    std::vector<char*> argv{program.data()};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the text comes from rc and not from errno.
    if (rc != 0) return std::string(std::strerror(rc));
    try {
        std::thread([pid, on_exit = std::move(on_exit)] {
            int status = 0;
            int got = 0;
            // A signal handler can interrupt waitpid; without the retry the child would go
            // uncollected and be reported as failed.
            while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            // A child ended by a signal fails WIFEXITED, so it counts as not succeeded, as does a
            // failed waitpid.
            if (on_exit) on_exit(got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until we exit; it still runs.
    }
    return std::nullopt;
}

void raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace pelmora::core
