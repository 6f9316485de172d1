/*
 * Runs a Python script as a child process with pipes on its standard input and output, and blocks
 * until it reports ready. A failed start does not throw: the constructor records the reason and
 * returns, so callers check failure() before using ready_words().
 */
#include "support/script_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace pelmora::testing {

ScriptServer::ScriptServer(const std::filesystem::path& script, const std::filesystem::path& dir) {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) {
        failure_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    // The child must not keep the parent's ends: holding the write end of its own input, it would
    // never see end of file there.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::string python = "/usr/bin/python3";
    std::string script_arg = script.string();
    std::string dir_arg = dir.string();
    char* argv[] = {python.data(), script_arg.data(), dir_arg.data(), nullptr};
    const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    // Stays open until the destructor, since closing it ends the child's input. Close-on-exec
    // keeps programs started later from inheriting it and holding that input open.
    stdin_fd_ = to_child[1];
    ::fcntl(stdin_fd_, F_SETFD, FD_CLOEXEC);
    if (rc != 0) {
        // A failed spawn leaves the pid unspecified; -1 keeps the destructor from signalling some
        // process.
        pid_ = -1;
        ::close(from_child[0]);
        failure_ = "could not start python3";
        return;
    }
    // Making CAs and certificates takes a moment on a busy machine.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{from_child[0], POLLIN, 0};
        // Waits at most 200 ms at a time, so the deadline is checked again even when the child
        // stays silent.
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(from_child[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(from_child[0]);
    if (!line.starts_with("READY ")) {
        failure_ = script.filename().string() + " did not start: '" + line + "'";
        return;
    }
    // "READY " is 6 characters long: for "READY 8080 8081" the newline is at 15, so 9 characters
    // are kept, "8080 8081".
    words_ = line.substr(6, line.find('\n') - 6);
}

ScriptServer::~ScriptServer() {
    if (stdin_fd_ >= 0) ::close(stdin_fd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie remains and it has ended before the destructor
        // returns.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

}  // namespace pelmora::testing
