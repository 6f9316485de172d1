// The companion's pairing as the desktop sees it: the addresses whose connections wait for
// the rider's answer, oldest first, and when companion edits were last saved. Main thread
// only; PelmoraApp holds one and its operations answer through the server.
#pragma once

#include "core/clock.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pelmora::app {

class CompanionPairing {
  public:
    // A connection from `address` waits; asked once however many connections it opens.
    void ask(const std::string& address);
    // The address to ask about now, none when nobody waits.
    std::optional<std::string> current() const;
    // The rider answered, or the address stopped waiting.
    void drop(const std::string& address);
    // Keeps only the addresses the server still has waiting (a client closed after 60 s
    // unanswered, or gone on its own, is not asked about).
    void keep_only(const std::vector<std::string>& waiting);
    // The rider denied the address: until the program restarts its later connections are
    // closed without asking again, since a page that reconnects by itself would otherwise
    // bring the question back every few seconds. The page's link still pairs it.
    void refuse(const std::string& address);
    bool refused(const std::string& address) const;

  private:
    std::vector<std::string> asking_;
    std::vector<std::string> refused_;
};

// Edits from the phone are saved at most once a second (and at exit), however fast they come.
class CompanionSaves {
  public:
    static constexpr auto kInterval = std::chrono::seconds(1);
    void edited() { due_ = true; }
    // True when a save is due and the last one is at least a second old; counts it as done.
    bool take(core::MonotonicClock::time_point now);

  private:
    bool due_ = false;
    std::optional<core::MonotonicClock::time_point> last_;
};

}  // namespace pelmora::app
