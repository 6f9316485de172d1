/*
 * Finds where text stops being well-formed UTF-8. invalid_utf8_at alternates two steps:
 * skip_printable_ascii jumps over plain runs, then utf8_sequence_length judges the character that
 * stopped it. Control characters such as a tab stop the skip but count as sequences of one byte,
 * so they pass.
 */
#include "core/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace pelmora::core {

std::size_t skip_printable_ascii(std::string_view s, std::size_t from) {
    std::size_t i = from;
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // A byte below 0x20 borrows into its top bit; one at 0x80 or above has it set.
        const auto low = (word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull;
        // The test only tells that some byte of the eight ends the run; the byte loop below finds
        // which one, and also handles a tail shorter than eight.
        if (low || (word & 0x8080808080808080ull)) break;
        i += 8;
    }
    while (i < s.size() && s[i] >= 0x20 && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

std::size_t utf8_sequence_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // E0 80 80 would be an overlong form, so after E0 the second byte starts at A0.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Checked before any later byte is read; a sequence cut off by the end of the text counts as
    // malformed.
    if (s.size() < len) return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b1 < lo || b1 > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
    }
    return len;
}

std::size_t invalid_utf8_at(std::string_view s) {
    std::size_t i = 0;
    const auto n = s.size();
    while (i < n) {
        // Workout files are nearly all ASCII.
        i = skip_printable_ascii(s, i);
        if (i >= n) break;
        const std::size_t len = utf8_sequence_length(s.substr(i));
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace pelmora::core
