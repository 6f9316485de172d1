// UTF-8 well-formedness, for text that crosses into the program from files and peers. Any
// thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace pelmora::core {

// Index of the first byte at or after `from` that is not printable ASCII (0x20 to 0x7F);
// runs of it are skipped eight bytes at a time.
std::size_t skip_printable_ascii(std::string_view text, std::size_t from);

// Length of the well-formed UTF-8 sequence that starts `text` (1 for ASCII), or 0 when its
// first byte starts none (or `text` is empty).
std::size_t utf8_sequence_length(std::string_view text);

// Index of the first byte that does not belong to well-formed UTF-8 (no overlong forms,
// surrogates or values past U+10FFFF), or npos when the whole text is UTF-8.
std::size_t invalid_utf8_at(std::string_view text);

inline bool is_utf8(std::string_view text) {
    return invalid_utf8_at(text) == std::string_view::npos;
}

}  // namespace pelmora::core
