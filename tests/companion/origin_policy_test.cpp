#include "companion/origin_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora::companion {
namespace {

TEST(OriginPolicy, OnlyPagesOfThisServerUnderALocalName) {
    struct Case {
        std::optional<std::string> origin;
        std::string host;
        bool allowed;
    };
    const std::vector<Case> cases = {
        // The companion app sends no Origin.
        {std::nullopt, "192.168.1.20:9377", true},
        {std::nullopt, "", true},
        // A page served by this server under an IP literal, localhost or a .local name.
        {"http://192.168.1.20:9377", "192.168.1.20:9377", true},
        {"http://localhost:9377", "localhost:9377", true},
        {"HTTP://Studio.local:9377/", "studio.local:9377", true},
        {"http://[::1]:9377", "[::1]:9377", true},
        // Another web server on the same host, or another scheme.
        {"http://192.168.1.20:8080", "192.168.1.20:9377", false},
        {"http://localhost:3000", "localhost:9377", false},
        {"http://192.168.1.20", "192.168.1.20:9377", false},
        {"https://studio.local:9377", "studio.local:9377", false},
        {"http://192.168.1.20:9377", "192.168.1.20", false},
        {"http://192.168.1.20:09377", "192.168.1.20:9377", true},
        {"http://192.168.1.20:4294976673", "192.168.1.20:9377", false},
        // Elsewhere, or a public name that could be rebound to this machine.
        {"http://evil.example:9377", "192.168.1.20:9377", false},
        {"http://evil.example:9377", "evil.example:9377", false},
        {"http://192.168.1.21:9377", "192.168.1.20:9377", false},
        {"http://localhost.evil.example:9377", "localhost.evil.example:9377", false},
        {"http://.local:9377", ".local:9377", false},
        {"null", "192.168.1.20:9377", false},
        {"", "192.168.1.20:9377", false},
        {"http://192.168.1.20:9377/path", "192.168.1.20:9377", false},
        {"http://user@192.168.1.20:9377", "192.168.1.20:9377", false},
        {"http://192.168.1.20:80x", "192.168.1.20:9377", false},
        {"http://192.168.1.20:9377", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(origin_allowed(c.origin, c.host, 9377), c.allowed)
            << c.origin.value_or("(none)") << " / " << c.host;
    }
}

}  // namespace
}  // namespace pelmora::companion
