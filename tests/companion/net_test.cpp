#include "companion/net.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <set>
#include <string>
#include <string_view>

namespace pelmora::companion {
namespace {

TEST(ConnectionHint, JoinsAddressesWithTheMiddleDotSeparator) {
    EXPECT_EQ(connection_hint_for({"192.168.1.20", "10.0.0.5"}),
              "ws://192.168.1.20:9377  \u00b7  ws://10.0.0.5:9377");
}

TEST(ConnectionHint, WithoutANetworkNamesTheLoopbackAddressAndSaysWhy) {
    EXPECT_EQ(connection_hint_for({}), "ws://127.0.0.1:9377 (no network is up)");
}

// The machine's own IPv4 addresses as the system lists them, loopback left out.
std::set<std::string> interface_addresses() {
    std::set<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                  sizeof text);
        if (!std::string_view(text).starts_with("127.")) out.insert(text);
    }
    freeifaddrs(list);
    return out;
}

TEST(LocalAddresses, EveryAddressOfThisMachineOnceAndNoLoopback) {
    const auto addresses = local_ipv4_addresses();
    const std::set<std::string> listed(addresses.begin(), addresses.end());
    EXPECT_EQ(listed.size(), addresses.size()) << "an address is listed twice";
    // On a machine with loopback alone this is the empty list: no 127.x stands in.
    EXPECT_EQ(listed, interface_addresses());
}

}  // namespace
}  // namespace pelmora::companion
