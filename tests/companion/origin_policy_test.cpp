#include "companion/origin_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmora::companion {
namespace {

TEST(OriginPolicy, OnlyPagesOfThisHostUnderALocalName) {
    struct Case {
        std::optional<std::string> origin;
        std::string host;
        bool allowed;
    };
    const std::vector<Case> cases = {
        // The companion app sends no Origin.
        {std::nullopt, "192.168.1.20:9377", true},
        {std::nullopt, "", true},
        // A page served by the same host under an IP literal, localhost or a .local name.
        {"http://192.168.1.20:8080", "192.168.1.20:9377", true},
        {"http://localhost:3000", "localhost:9377", true},
        {"https://Studio.local", "studio.local:9377", true},
        {"http://[::1]:8080", "[::1]:9377", true},
        // Elsewhere, or a public name that could be rebound to this machine.
        {"http://evil.example", "192.168.1.20:9377", false},
        {"http://evil.example", "evil.example:9377", false},
        {"http://192.168.1.21", "192.168.1.20:9377", false},
        {"http://localhost.evil.example", "localhost.evil.example:9377", false},
        {"http://.local", ".local:9377", false},
        {"null", "192.168.1.20:9377", false},
        {"", "192.168.1.20:9377", false},
        {"http://192.168.1.20/path", "192.168.1.20:9377", false},
        {"http://user@192.168.1.20", "192.168.1.20:9377", false},
        {"http://192.168.1.20:80x", "192.168.1.20:9377", false},
        {"http://192.168.1.20", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(origin_allowed(c.origin, c.host), c.allowed)
            << c.origin.value_or("(none)") << " / " << c.host;
    }
}

}  // namespace
}  // namespace pelmora::companion
