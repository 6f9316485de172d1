// The little Unicode knowledge rider names and files need: UTF-8 validity, alphanumeric
// characters, full upper-case mappings ("ß" becomes "SS") and the avatar initial. Any thread.
#pragma once

#include "core/utf8.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::storage::unicode {

// Alphabetic or numeric (Nd, Nl, No), as Unicode 14 defines them.
bool is_alphanumeric(char32_t c);

// The full upper-case mapping, one to three characters.
std::u32string to_upper(char32_t c);

using core::invalid_utf8_at;
using core::skip_printable_ascii;

// The first alphanumeric character of UTF-8 text, upper-cased, as UTF-8; "?" when there is
// none. Bytes that are not UTF-8 are skipped.
std::string initial_of(std::string_view text);

}  // namespace pelmora::storage::unicode
