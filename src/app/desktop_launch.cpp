#include "app/desktop_launch.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace pelmora::app {

std::optional<std::string> launch_detached(const std::string& program, const std::string& target,
                                           const std::string& search_path) {
    std::optional<std::filesystem::path> exe;
    std::istringstream dirs(search_path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            exe = candidate;
            break;
        }
    }
    if (!exe) return program + " was not found";
    std::string arg0 = exe->string();
    std::string arg1 = target;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (const int rc = posix_spawn(&pid, exe->c_str(), nullptr, nullptr, argv, environ); rc != 0) {
        return std::string(std::strerror(rc));
    }
    // Nobody waits for the desktop's opener; a thread collects it so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return std::nullopt;
}

}  // namespace pelmora::app
