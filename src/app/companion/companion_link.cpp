/*
 * Starts the companion server and works out the addresses a phone can reach it by. start() creates
 * the bridge that port() and page_link() depend on: before it, port() gives 0 and page_link()
 * gives nothing, while connection_hint() works without a server. The two network lookups each keep
 * their own result and time, so refreshing one does not refresh the other.
 */
#include "app/companion/companion_link.hpp"

#include "companion/bridge.hpp"

namespace pelmora::app {
namespace {

// Listing the network interfaces costs system calls: not every frame.
constexpr auto kLookupEvery = std::chrono::seconds(5);

}  // namespace

CompanionLink::CompanionLink(const AppEnvironment& env, std::function<void()> wake)
    : env_(env), wake_(std::move(wake)) {}

CompanionLink::~CompanionLink() = default;

void CompanionLink::start(std::vector<std::string> paired, std::string token) {
    companion::CompanionServer::Options options;
    options.address = env_.companion.address;
    options.port = env_.companion.port;
    options.advertise = env_.companion.advertise;
    options.pairing.required = env_.companion.require_pairing;
    options.pairing.addresses = std::move(paired);
    options.pairing.token = std::move(token);
    bridge_ = companion::CompanionBridge::spawn(std::move(options));
    if (wake_) bridge_->set_waker(wake_);
}

std::uint16_t CompanionLink::port() const {
    return bridge_ ? bridge_->server().listening_port() : 0;
}

const std::string& CompanionLink::connection_hint() {
    const auto now = env_.monotonic_now();
    // The time is stored whatever the lookup returned, so an empty result is kept as well: after a
    // lookup at 10.0 s, a call at 14.9 s gets the same text and one at 15.0 s looks again.
    if (!connection_hint_at_ || now - *connection_hint_at_ >= kLookupEvery) {
        connection_hint_ = env_.connection_hint ? env_.connection_hint() : std::string();
        connection_hint_at_ = now;
    }
    return connection_hint_;
}

std::optional<CompanionPageLink> CompanionLink::page_link(const std::string& token) {
    if (!bridge_ || token.empty()) return std::nullopt;
    const auto now = env_.monotonic_now();
    if (!lan_address_at_ || now - *lan_address_at_ >= kLookupEvery) {
        lan_address_ = env_.lan_address ? env_.lan_address() : std::string();
        lan_address_at_ = now;
    }
    // A server bound to one address is reached only there.
    const std::string host =
        env_.companion.address == "0.0.0.0" ? lan_address_ : env_.companion.address;
    if (host.empty()) return std::nullopt;
    // A server that reports no port gets the configured one in its link, so the address does not
    // end in ":0".
    const std::uint16_t listening = port() != 0 ? port() : env_.companion.port;
    CompanionPageLink link;
    link.address = "http://" + host + ":" + std::to_string(listening);
    link.url = link.address + "/#pair=" + token;
    return link;
}

}  // namespace pelmora::app
