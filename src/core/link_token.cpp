/*
 * Builds a token from four 32-bit draws and checks the form of a given one; the check does not
 * tell whether that token was ever issued.
 */
#include "core/link_token.hpp"

#include <cstdint>
#include <random>

namespace pelmora::core {

std::string new_link_token() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device source;  // the system's random source, not a seeded engine
    std::string token;
    token.reserve(32);
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        // The lowest four bits are written first, so a draw of 0x12345678 becomes 87654321.
        for (int k = 0; k < 8; ++k, bits >>= 4) token.push_back(kHex[bits & 0x0F]);
    }
    return token;
}

bool is_link_token(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace pelmora::core
