// The desktop's side of the companion: the server (present only when the rider has the
// companion on at start), the pairing requests waiting for the rider's answer, when the
// phone's edits are saved, and the addresses a phone reaches this machine by. What it
// publishes and how it runs the phone's commands is the model's glue
// (companion_glue.cpp). Main thread.
#pragma once

#include "app/app_environment.hpp"
#include "app/companion/companion_pairing.hpp"
#include "core/clock.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::companion {
class CompanionBridge;
}

namespace pelmora::app {

// The companion page's link as the Settings page shows it: the address a phone opens, and
// the whole link with the pairing token (drawn as a QR code only, never spelled out).
struct CompanionPageLink {
    std::string address;  // "http://192.168.1.20:9377"
    std::string url;      // "http://192.168.1.20:9377/#pair=<token>"
};

class CompanionLink {
  public:
    CompanionLink(const AppEnvironment& env, std::function<void()> wake);
    ~CompanionLink();

    // Starts the server with the rider's paired addresses and link token.
    void start(std::vector<std::string> paired, std::string token);
    bool running() const { return bridge_ != nullptr; }
    // 0 before the companion listens or when it could not.
    std::uint16_t port() const;
    // The server, while it runs (the glue's publishing and commands).
    companion::CompanionBridge* bridge() const { return bridge_.get(); }

    // The manual-connect address; looked up again at most every 5 s.
    const std::string& connection_hint();
    // The page's link with this token; none while stopped or no network is up.
    std::optional<CompanionPageLink> page_link(const std::string& token);

    CompanionPairing& pairing() { return pairing_; }
    const CompanionPairing& pairing() const { return pairing_; }
    CompanionSaves& saves() { return saves_; }

    void count_sync() { ++syncs_; }
    std::uint64_t syncs() const { return syncs_; }

  private:
    const AppEnvironment& env_;
    std::function<void()> wake_;
    std::shared_ptr<companion::CompanionBridge> bridge_;
    CompanionPairing pairing_;
    CompanionSaves saves_;
    std::uint64_t syncs_ = 0;
    std::string connection_hint_;
    std::optional<core::MonotonicClock::time_point> connection_hint_at_;
    std::string lan_address_;
    std::optional<core::MonotonicClock::time_point> lan_address_at_;
};

}  // namespace pelmora::app
