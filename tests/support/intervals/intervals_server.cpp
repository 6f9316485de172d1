#include "support/intervals/intervals_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace pelmora::testing {

IntervalsServer::IntervalsServer() {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) {
        failure_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::string python = "/usr/bin/python3";
    std::string script = TORVEL_INTERVALS_SERVER_SCRIPT;
    std::string dir = dir_.path().string();
    char* argv[] = {python.data(), script.data(), dir.data(), nullptr};
    const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_fd_ = to_child[1];
    ::fcntl(stdin_fd_, F_SETFD, FD_CLOEXEC);
    if (rc != 0) {
        pid_ = -1;
        ::close(from_child[0]);
        failure_ = "could not start python3";
        return;
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{from_child[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(from_child[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(from_child[0]);
    std::istringstream words(line);
    std::string ready;
    if (!(words >> ready >> port_) || ready != "READY") {
        failure_ = "intervals_server.py did not start: '" + line + "'";
    }
}

IntervalsServer::~IntervalsServer() {
    if (stdin_fd_ >= 0) ::close(stdin_fd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void IntervalsServer::answer(const nlohmann::json& answers) {
    write_file(dir_ / "answers.json", answers.dump());
}

std::vector<nlohmann::json> IntervalsServer::requests() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "requests", ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> out;
    for (const auto& file : files) {
        out.push_back(nlohmann::json::parse(file_bytes(file), nullptr, false));
    }
    return out;
}

nlohmann::json ok_answer(const nlohmann::json& body) {
    return {{"status", 200}, {"body", body.dump()}};
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

}  // namespace pelmora::testing
