/*
 * Collects an answer's body chunk by chunk up to a limit, and percent-encodes text byte by byte.
 */
#include "https/transfer_parts.hpp"

#include <cctype>

namespace pelmora::https {

std::size_t collect_bounded(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<BoundedBody*>(user);
    const std::size_t n = size * count;
    // A body of exactly `limit` bytes passes; a chunk that would exceed it is dropped whole.
    if (body->text.size() + n > body->limit) {
        body->too_large = true;
        return 0;  // stops the transfer
    }
    body->text.append(data, n);
    return n;
}

std::string url_escape(const std::string& text) {
    std::string out;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Negative chars are not valid for isalnum. Bytes C3 A9 become %C3%A9.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0f];
        }
    }
    return out;
}

}  // namespace pelmora::https
