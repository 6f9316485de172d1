/*
 * Collects IPv4 addresses from two sources into one list and turns a list into text for the rider.
 * The route lookup runs first so that its result leads; the interface scan then adds what is not
 * yet there. A source that fails adds nothing, and the other still counts.
 */
#include "companion/net.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace pelmora::companion {
namespace {

bool usable(in_addr addr) {
    const std::uint32_t host = ntohl(addr.s_addr);
    return host != 0 && (host >> 24) != 127;
}

std::string text_of(in_addr addr) {
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, buf, sizeof buf);
    return buf;
}

// The address of the interface the default route would use. Connecting a UDP socket only
// picks a route; no packet leaves the machine.
void append_route_address(std::vector<std::string>& out) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(80);
    inet_pton(AF_INET, "192.0.2.1", &remote.sin_addr);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // getsockname() has a useful answer only after connect(), when the kernel has replaced the
    // wildcard address of the bind with the source address of the chosen route.
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 &&
        local.sin_family == AF_INET && usable(local.sin_addr)) {
        out.push_back(text_of(local.sin_addr));
    }
    close(fd);
}

void append_interface_addresses(std::vector<std::string>& out) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr addr = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
        if ((ntohl(addr.s_addr) >> 24) == 127) continue;
        std::string text = text_of(addr);
        if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
    }
    freeifaddrs(list);
}

}  // namespace

std::vector<std::string> local_ipv4_addresses() {
    std::vector<std::string> out;
    append_route_address(out);
    append_interface_addresses(out);
    return out;
}

std::string connection_hint_for(const std::vector<std::string>& addresses) {
    // Without a network only this computer can reach the server; say so rather than leave
    // a placeholder the rider cannot fill in.
    if (addresses.empty())
        return fmt::format("ws://127.0.0.1:{} (no network is up)", kCompanionPort);
    std::string hint;
    for (const auto& a : addresses) {
        if (!hint.empty()) hint += "  \u00b7  ";
        hint += fmt::format("ws://{}:{}", a, kCompanionPort);
    }
    return hint;
}

std::string companion_connection_hint() {
    return connection_hint_for(local_ipv4_addresses());
}

}  // namespace pelmora::companion
