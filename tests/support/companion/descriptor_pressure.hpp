// What the companion tests on a shared network need besides a client: a desktop's descriptor
// limit for the test's length, sockets held open by another process, and the CPU time the
// server's threads took.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>

namespace pelmora::testing {

// Sets the soft descriptor limit of this process until the end of the scope.
class SoftFdLimit {
  public:
    explicit SoftFdLimit(rlim_t soft);
    ~SoftFdLimit();
    SoftFdLimit(const SoftFdLimit&) = delete;
    SoftFdLimit& operator=(const SoftFdLimit&) = delete;

  private:
    rlimit saved_{};
};

// `count` TCP connections from 127.0.0.`from_host` to 127.0.0.1:port that never send a byte,
// held by a child process (with a descriptor limit of its own) until this is destroyed.
class HeldSockets {
  public:
    HeldSockets(std::uint16_t port, int count, std::uint8_t from_host = 2);
    ~HeldSockets();
    HeldSockets(const HeldSockets&) = delete;
    HeldSockets& operator=(const HeldSockets&) = delete;

    // Whether every connection was opened.
    bool held() const { return held_; }

  private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// CPU time (user and system) the companion server's threads took so far.
std::chrono::milliseconds companion_server_cpu();

}  // namespace pelmora::testing
