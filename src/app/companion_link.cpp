// The companion page's link: this machine's address on the network, the port and the token
// that pairs a phone without asking.
#include "app/pelmora_app.hpp"

#include "companion/bridge.hpp"
#include "core/link_token.hpp"

namespace pelmora::app {

std::optional<CompanionPageLink> PelmoraApp::companion_page_link() {
    if (!companion_ || config.companion_link_token.empty()) return std::nullopt;
    // Listing the network interfaces costs system calls: not every frame.
    constexpr auto kRefresh = std::chrono::seconds(5);
    const auto now = env_.monotonic_now();
    if (!lan_address_at_ || now - *lan_address_at_ >= kRefresh) {
        lan_address_ = env_.lan_address ? env_.lan_address() : std::string();
        lan_address_at_ = now;
    }
    // A server bound to one address is reached only there.
    const std::string host =
        env_.companion.address == "0.0.0.0" ? lan_address_ : env_.companion.address;
    if (host.empty()) return std::nullopt;
    const std::uint16_t port = companion_port() != 0 ? companion_port() : env_.companion.port;
    CompanionPageLink link;
    link.address = "http://" + host + ":" + std::to_string(port);
    link.url = link.address + "/#pair=" + config.companion_link_token;
    return link;
}

void PelmoraApp::new_companion_link() {
    if (!companion_) return;
    config.companion_link_token = core::new_link_token();
    save_config();
    companion_->server().set_link_token(config.companion_link_token);
}

}  // namespace pelmora::app
