#include "companion/origin_policy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace pelmora::companion {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The host of "host", "host:port", "[v6]" or "[v6]:port", lower-cased; nothing when the
// text is not of that form.
std::optional<std::string> host_of_authority(std::string_view authority) {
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
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (!rest.empty()) {
        if (rest.front() != ':' || rest.size() == 1) return std::nullopt;
        for (char c : rest.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    return lower(host);
}

// The host of "scheme://host[:port]" (no path, as browsers send it).
std::optional<std::string> host_of_origin(std::string_view origin) {
    const auto sep = origin.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    auto authority = origin.substr(sep + 3);
    if (authority.ends_with('/')) authority.remove_suffix(1);
    if (authority.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
    return host_of_authority(authority);
}

bool is_ip_literal(const std::string& host) {
    unsigned char buf[16];
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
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

bool origin_allowed(std::optional<std::string_view> origin, std::string_view host) {
    if (!origin) return true;
    const auto origin_host = host_of_origin(*origin);
    const auto request_host = host_of_authority(host);
    if (!origin_host || !request_host) return false;
    return *origin_host == *request_host && is_local_name(*origin_host);
}

}  // namespace pelmora::companion
