#include "strava/account_secret.hpp"

#include <charconv>
#include <sstream>
#include <vector>

namespace pelmora::strava {
namespace {

constexpr const char* kFirstLine = "torvel-strava-1";

}  // namespace

// One value per line: tokens and secrets never hold a line break (the token answer is
// checked, and the card trims what the rider types).
std::string secret_text(const AccountSecret& secret) {
    return std::string(kFirstLine) + "\n" + secret.client_secret + "\n" +
           secret.tokens.access_token + "\n" + secret.tokens.refresh_token + "\n" +
           std::to_string(secret.tokens.expires_at);
}

std::optional<AccountSecret> read_secret_text(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() != 5 || lines[0] != kFirstLine) return std::nullopt;
    AccountSecret secret{lines[1], Tokens{lines[2], lines[3], 0}};
    const std::string& expires = lines[4];
    const auto [end, ec] =
        std::from_chars(expires.data(), expires.data() + expires.size(), secret.tokens.expires_at);
    if (ec != std::errc() || end != expires.data() + expires.size()) return std::nullopt;
    return secret;
}

}  // namespace pelmora::strava
