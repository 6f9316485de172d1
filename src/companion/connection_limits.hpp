// Bookkeeping that keeps one network neighbour from taking the server's descriptors or
// flooding the log: connection counts (in all, per address, still upgrading) and a gate that
// lets a line about an address through at most once per interval. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace pelmora::companion {

class ConnectionLimits {
  public:
    struct Caps {
        std::size_t connections = 16;
        std::size_t per_address = 4;
        std::size_t upgrading = 4;
    };
    void set_caps(Caps caps);

    // Counts a new connection (as upgrading); false, counting nothing, when a cap is reached.
    bool admit(const std::string& address);
    // The connection finished its upgrade.
    void upgraded();
    // The connection ended; `upgrading` when it never finished its upgrade.
    void release(const std::string& address, bool upgrading);

    std::size_t connections() const;

  private:
    mutable std::mutex mutex_;
    Caps caps_;
    std::size_t total_ = 0;
    std::size_t upgrading_ = 0;
    std::map<std::string, std::size_t> per_address_;
};

class LogGate {
  public:
    using Clock = std::chrono::steady_clock;
    explicit LogGate(Clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}

    // True when nothing about this key went through within the interval before `now`.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

  private:
    std::mutex mutex_;
    Clock::duration interval_;
    std::map<std::string, Clock::time_point> last_;
};

}  // namespace pelmora::companion
