/*
 * Finds the initial of a text by decoding its UTF-8 one character at a time, taking the first
 * alphanumeric one and encoding its upper-case form again. The decoder moves forward on bad input
 * too, so the search always ends, and broken bytes only cost themselves.
 */
#include "storage/unicode_text.hpp"

#include <cstdint>
#include <cstring>

namespace pelmora::storage::unicode {

namespace {

// Decodes one character at `pos` and advances; an invalid byte yields nothing and is skipped.
bool next_char(std::string_view text, std::size_t& pos, char32_t& out) {
    // The caller must pass a position inside the text. Each way out moves it by at least one byte.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = 1;
    std::uint32_t cp = lead;
    // Lead bytes that cannot begin a character, which are 0x80 to 0xC1 and those above 0xF4, end
    // up with len 0.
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
            // Skips the lead byte only, so decoding resumes at the byte that broke the sequence:
            // in E2 41 the "A" is still found.
            ++pos;
            return false;
        }
        // Each following byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9, "é".
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses characters written longer than needed, surrogates and values above U+10FFFF.
    // Two-byte forms need no check, as their lead byte starts at 0xC2.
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
        // One character can become several, so the result may be longer than one letter.
        for (const char32_t u : to_upper(c)) append_utf8(out, u);
        return out;
    }
    return "?";
}

}  // namespace pelmora::storage::unicode
