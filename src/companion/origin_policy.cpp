/*
 * Compares the Origin and Host headers of a request with the server's own port and answers yes or
 * no. One parser splits both into host and port, the origin after its scheme is stripped, so
 * letter case and an omitted port do not disturb the comparison. Text that does not parse leads to
 * a refusal, while an absent origin is accepted before anything is parsed.
 */
#include "companion/origin_policy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

namespace pelmora::companion {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Authority {
    std::string host;                   // lower-cased, "[v6]" with its brackets
    std::optional<std::uint32_t> port;  // none when not given
};

// "host", "host:port", "[v6]" or "[v6]:port"; nothing when the text is not of that form.
std::optional<Authority> parse_authority(std::string_view authority) {
    if (authority.empty()) return std::nullopt;
    std::string_view host;
    std::string_view rest;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
    } else {
        const auto colon = authority.find(':');
        // Without a colon the position is npos, and substr() then takes the whole text.
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (host.empty()) return std::nullopt;
    Authority out{lower(host), std::nullopt};
    if (!rest.empty()) {
        // At most a colon and five digits, so the sum below stays within 99999 and cannot
        // overflow. A number above 65535 gets through here but can never equal the server's 16-bit
        // port.
        if (rest.front() != ':' || rest.size() == 1 || rest.size() > 6) return std::nullopt;
        std::uint32_t port = 0;
        for (char c : rest.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            port = port * 10 + static_cast<std::uint32_t>(c - '0');
        }
        out.port = port;
    }
    return out;
}

// "http://host[:port]" (no path, as browsers send it); other schemes are not this server.
std::optional<Authority> parse_origin(std::string_view origin) {
    constexpr std::string_view kScheme = "http://";
    if (origin.size() < kScheme.size() || lower(origin.substr(0, kScheme.size())) != kScheme)
        return std::nullopt;
    auto authority = origin.substr(kScheme.size());
    if (authority.ends_with('/')) authority.remove_suffix(1);
    // Only host and port may be left; a path, query, fragment or user part turns the origin down.
    if (authority.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
    return parse_authority(authority);
}

bool is_ip_literal(const std::string& host) {
    unsigned char buf[16];
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        // inet_pton() wants IPv6 text without brackets, so "[::1]" is tested as "::1".
        const std::string inner = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), buf) == 1;
    }
    return inet_pton(AF_INET, host.c_str(), buf) == 1;
}

bool is_local_name(const std::string& host) {
    if (is_ip_literal(host) || host == "localhost") return true;
    const std::string_view suffix = ".local";
    return host.size() > suffix.size() && host.ends_with(suffix);
}

}  // namespace

bool origin_allowed(std::optional<std::string_view> origin, std::string_view host,
                    std::uint16_t port) {
    if (!origin) return true;
    const auto page = parse_origin(*origin);
    const auto request = parse_authority(host);
    if (!page || !request) return false;
    // Without a port, http means 80.
    const auto page_port = page->port.value_or(80);
    // With the server on 9377, page and request both at localhost:9377 pass; leave the port out of
    // either and it counts as 80, which fails.
    const auto request_port = request->port.value_or(80);
    return page->host == request->host && page_port == port && request_port == port &&
           is_local_name(page->host);
}

}  // namespace pelmora::companion
