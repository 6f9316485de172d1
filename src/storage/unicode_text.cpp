#include "storage/unicode_text.hpp"

#include <cstdint>
#include <cstring>

namespace pelmora::storage::unicode {

namespace {

// Decodes one character at `pos` and advances; an invalid byte yields nothing and is skipped.
bool next_char(std::string_view text, std::size_t& pos, char32_t& out) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    std::uint32_t cp = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07;
    } else if (lead >= 0xE0) {
        len = lead <= 0xEF ? 3 : 0;
        cp = lead & 0x0F;
    } else if (lead >= 0xC2) {
        len = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0x80) {
        len = 0;
    }
    if (len == 0 || pos + len > text.size()) {
        ++pos;
        return false;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[pos + k]);
        if ((cc & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        ++pos;
        return false;
    }
    pos += len;
    out = static_cast<char32_t>(cp);
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    const auto cp = static_cast<std::uint32_t>(c);
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string initial_of(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        if (!next_char(text, pos, c) || !is_alphanumeric(c)) continue;
        std::string out;
        for (const char32_t u : to_upper(c)) append_utf8(out, u);
        return out;
    }
    return "?";
}

std::size_t skip_printable_ascii(std::string_view s, std::size_t from) {
    std::size_t i = from;
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        // A byte below 0x20 borrows into its top bit; one at 0x80 or above has it set.
        const auto low = (word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull;
        if (low || (word & 0x8080808080808080ull)) break;
        i += 8;
    }
    while (i < s.size() && s[i] >= 0x20 && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

std::size_t invalid_utf8_at(std::string_view s) {
    std::size_t i = 0;
    const auto n = s.size();
    while (i < n) {
        // Workout files are nearly all ASCII.
        i = skip_printable_ascii(s, i);
        if (i >= n) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (n - i < len) return i;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace pelmora::storage::unicode
