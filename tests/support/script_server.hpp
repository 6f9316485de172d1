// A test's own server written in Python, run as a child process: started with a folder to
// work in, it says "READY <words…>" on one line once it listens, and ends with this object
// (its standard input closes, then it is stopped by its pid).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace pelmora::testing {

class ScriptServer {
  public:
    // Starts `python3 script dir` and waits up to a minute for its "READY" line.
    ScriptServer(const std::filesystem::path& script, const std::filesystem::path& dir);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Why the server could not be started, if it could not.
    const std::optional<std::string>& failure() const { return failure_; }
    // The words of the READY line after "READY" (the ports it listens on).
    const std::string& ready_words() const { return words_; }

  private:
    std::optional<std::string> failure_;
    std::string words_;
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
};

}  // namespace pelmora::testing
