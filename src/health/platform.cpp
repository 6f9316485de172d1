/*
 * Gates access to Health data behind an availability check and turns the bridge's status codes
 * into values or messages. The check runs the signing tool on the program's own executable through
 * `run_and_capture` and asks the bridge only when the entitlement's name appears in the output.
 * Access requests and profile reads repeat that check before calling the bridge, and on failure
 * take its message from `last_error`, with a fixed text as fallback. A profile travels from the
 * bridge's buffer through a UTF-8 check and `parse_profile_json` to `to_health_profile`.
 */
#include "health/platform.hpp"

#include "core/process.hpp"
#include "core/utf8.hpp"
#include "health/healthkit_bridge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace pelmora::health {

std::optional<std::string> run_and_capture(const std::string& program,
                                           const std::vector<std::string>& args,
                                           const std::string& search_path) {
    // Looked up first so that a missing tool costs no process start.
    const auto exe = core::find_on_path(program, search_path);
    if (!exe) return std::nullopt;
    int pipe_fds[2];
    // Both ends close on exec; the copy that dup2 puts on the child's stdout does not inherit that
    // flag and stays open.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Whatever else the process holds (sockets, ride files) stays ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // argv needs writable strings, so program and arguments are copied. Pointers are taken once
    // the vector is complete, since growing it would move the strings.
    std::vector<std::string> owned{exe->string()};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must close before the read loop: while this process holds a write end, read never reports
    // end of file.
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    // Reaped only after the output is drained, because a child blocked on a full pipe would never
    // exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

constexpr const char* kNotAvailable = "Apple Health is not available on this Mac";

std::optional<std::string> last_error() {
    char buf[1024] = {};
    // Zero means no message. A negative status includes a message too long for the buffer, so a
    // cut text is dropped, not shown.
    if (hk_copy_last_error(buf, sizeof buf) <= 0) return std::nullopt;
    const std::string_view text(buf);
    if (!core::is_utf8(text)) return std::nullopt;
    return std::string(text);
}

bool HealthKit::is_available() const {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const auto out =
        run_and_capture("codesign", {"-d", "--entitlements", ":-", exe.string()}, search_path_);
    if (!out || out->find("com.apple.developer.healthkit") == std::string::npos) return false;
    return hk_is_available();
}

std::optional<std::string> HealthKit::request_authorization() const {
    if (!is_available()) return std::string(kNotAvailable);
    const int32_t status = hk_request_authorization();
    if (status == 0) return std::nullopt;
    if (status == -1) return last_error().value_or("HealthKit unavailable");
    // Statuses other than 0 and -1 share this fallback.
    return last_error().value_or("Health access was not granted");
}

core::Result<HealthProfile> HealthKit::read_profile() const {
    if (!is_available()) return core::Failure{kNotAvailable};
    char buf[4096] = {};
    if (hk_read_profile_json(buf, sizeof buf) < 0) {
        return core::Failure{last_error().value_or("Failed to read Apple Health profile")};
    }
    const std::string_view text(buf);
    if (!core::is_utf8(text)) return core::Failure{"Invalid UTF-8 from HealthKit bridge"};
    auto raw = parse_profile_json(text);
    if (!raw) return core::Failure{raw.error()};
    return to_health_profile(*raw);
}

}  // namespace pelmora::health
