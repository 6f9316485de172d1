// A quick reader for workout files in the plain form nearly every one of them has: an
// optional XML declaration, elements with ASCII names, quoted attributes without entity
// references, text with the five predefined entities, and comments. Reading the library is
// then about as fast as reading its files.
//
// It declines (returns nothing) as soon as a file goes beyond that form or is not well
// formed: a doctype, CDATA, processing instructions, other entity or character references,
// non-ASCII names, a mismatched tag, invalid characters. The full XML reader then reads the
// file, so the accepted documents, the results and the error texts stay the same.
// Any thread.
#pragma once

#include "storage/zwo_reader.hpp"

#include <optional>
#include <string_view>

namespace pelmora::storage {

std::optional<ZwoDocument> read_plain_zwo(std::string_view xml);

}  // namespace pelmora::storage
