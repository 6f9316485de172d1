/*
 * Each base 64 character adds six bits to an accumulator, and every fourth one releases three
 * bytes; value_of maps the characters and its -1 ends the decoding.
 */
#include "intervals/base64.hpp"

#include <cctype>
#include <cstdint>

namespace pelmora::intervals {
namespace {

int value_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = value_of(c);
        // Once a '=' was seen, only more '=' and whitespace may follow.
        if (v < 0 || padding) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xff);
            out += static_cast<char>((bits >> 8) & 0xff);
            out += static_cast<char>(bits & 0xff);
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries six bits, too few for a byte.
    if (count == 1) return std::nullopt;
    // Two leftover characters hold 12 bits, the last four unused: "TQ" is 19 and 16, so bits is
    // 1232, and 1232 >> 4 is 77, 'M'.
    if (count == 2) out += static_cast<char>((bits >> 4) & 0xff);
    if (count == 3) {
        out += static_cast<char>((bits >> 10) & 0xff);
        out += static_cast<char>((bits >> 2) & 0xff);
    }
    return out;
}

}  // namespace pelmora::intervals
