// Admission of connections, so that no network neighbour can take the server from the rider's
// own phone: caps in all and per address, per-address caps on what is still upgrading and on
// clients waiting for the rider's answer, and room made for a paired address by closing the
// stranger that holds the most. A gate that lets a line about an address through at most once
// per interval keeps the log quiet. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::companion {

class ConnectionLimits {
  public:
    struct Caps {
        std::size_t connections = 16;
        std::size_t per_address = 4;  // for an address that is not paired
        std::size_t upgrading_per_address = 2;
        std::size_t unpaired_per_address = 2;
    };
    void set_caps(Caps caps);

    using Ticket = std::uint64_t;
    // Ends a connection from any thread; called outside the lock.
    using Close = std::function<void()>;

    struct Admission {
        std::optional<Ticket> ticket;  // none: refused
        std::vector<Close> evicted;    // connections closed to make room; call them
    };
    // Counts a new connection as upgrading. A paired address always gets in while anything
    // not paired can be closed for it. Another connection from an address with its
    // upgrading connections at the cap replaces the oldest of them: the newest is the one a
    // rider's browser is waiting on.
    Admission admit(const std::string& address, bool address_paired, Close close);
    // The upgrade is done, paired or waiting for the rider's answer. A waiting client past its
    // address's cap closes that address's oldest waiting one.
    std::vector<Close> upgraded(Ticket ticket, bool paired);
    // The connection was answered with a page and only lingers until the peer has read it: it
    // no longer counts as upgrading, so that the same browser's next request does not close
    // it before its answer is read.
    void answered(Ticket ticket);
    // The address's waiting clients were allowed.
    void paired(const std::string& address);
    // The connection ended (a ticket already closed for room counts nothing).
    void release(Ticket ticket);

    std::size_t connections() const;

  private:
    enum class Stage { Upgrading, Answered, Waiting, Paired };
    struct Entry {
        std::string address;
        Stage stage = Stage::Upgrading;
        Close close;
    };
    // Removes the entry and keeps its closing for the caller.
    void evict(std::map<Ticket, Entry>::iterator it, std::vector<Close>& closes);
    // The oldest connection that is not paired from the address holding the most of them.
    std::optional<std::map<Ticket, Entry>::iterator> stranger_to_close();
    std::optional<std::map<Ticket, Entry>::iterator> oldest_of(const std::string& address,
                                                               Stage stage, Ticket except = 0);
    std::size_t count(const std::string& address, std::optional<Stage> stage) const;

    mutable std::mutex mutex_;
    Caps caps_;
    Ticket next_ = 1;
    std::map<Ticket, Entry> entries_;  // oldest first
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
