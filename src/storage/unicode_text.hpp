// The little Unicode knowledge rider names and files need: UTF-8 validity, alphanumeric
// characters, full upper-case mappings ("ß" becomes "SS") and the avatar initial. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::storage::unicode {

// Alphabetic or numeric (Nd, Nl, No), as Unicode 14 defines them.
bool is_alphanumeric(char32_t c);

// The full upper-case mapping, one to three characters.
std::u32string to_upper(char32_t c);

// Index of the first byte at or after `from` that is not printable ASCII (0x20 to 0x7F);
// runs of it are skipped eight bytes at a time.
std::size_t skip_printable_ascii(std::string_view text, std::size_t from);

// Index of the first byte that does not belong to well-formed UTF-8 (no overlong forms,
// surrogates or values past U+10FFFF), or npos when the whole text is UTF-8.
std::size_t invalid_utf8_at(std::string_view text);

// The first alphanumeric character of UTF-8 text, upper-cased, as UTF-8; "?" when there is
// none. Bytes that are not UTF-8 are skipped.
std::string initial_of(std::string_view text);

}  // namespace pelmora::storage::unicode
