#include "companion/net.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pelmora::companion {
namespace {

TEST(ConnectionHint, JoinsAddressesWithTheMiddleDotSeparator) {
    EXPECT_EQ(connection_hint_for({"192.168.1.20", "10.0.0.5"}),
              "ws://192.168.1.20:9377  \u00b7  ws://10.0.0.5:9377");
    EXPECT_EQ(connection_hint_for({}), "ws://<mac-ip>:9377");
}

TEST(LocalAddresses, HasNoLoopbackAndNoDuplicates) {
    const auto addresses = local_ipv4_addresses();
    std::set<std::string> seen;
    for (const auto& a : addresses) {
        EXPECT_FALSE(a.starts_with("127.")) << a;
        EXPECT_NE(a, "0.0.0.0");
        EXPECT_TRUE(seen.insert(a).second) << a << " listed twice";
    }
}

}  // namespace
}  // namespace pelmora::companion
