// Opening a release's download link in the rider's browser (xdg-open on Linux).
#include "update/update_check.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace pelmora::update {
namespace {

constexpr const char* kOpener = "xdg-open";

std::string failed(std::string_view why) {
    return "Could not open download link (" + std::string(why) + ")";
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

// Only web links: a manifest must not make us open a local file or another handler.
std::optional<std::string> refuse(std::string_view url) {
    std::string_view rest;
    if (starts_with_ignoring_case(url, "https://")) {
        rest = url.substr(8);
    } else if (starts_with_ignoring_case(url, "http://")) {
        rest = url.substr(7);
    } else {
        return failed("only http and https links are opened");
    }
    if (rest.empty() || rest.front() == '/') return failed("the link names no host");
    if (std::any_of(url.begin(), url.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ';
        })) {
        return failed("the link contains spaces or control characters");
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_on_path(const std::string& program,
                                                  const std::string& search_path) {
    std::istringstream dirs(search_path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> open_download_url(const std::string& url,
                                             const std::string& search_path) {
    if (auto refused = refuse(url)) return refused;
    const auto opener = find_on_path(kOpener, search_path);
    if (!opener) return failed(std::string(kOpener) + " not found");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = opener->string();
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The URL is one argument of the program itself: no shell ever reads it.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return failed(std::string(kOpener) + ": " + std::strerror(rc));
    // Not waited for here; a thread of its own collects the exit so no zombie stays behind.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until we exit; the link still opens.
    }
    return std::nullopt;
}

}  // namespace pelmora::update
