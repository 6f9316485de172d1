// Streaming reader of the workout file XML: the four metadata texts and the block elements
// of the workout section, as raw blocks ready for expansion. Knows nothing about files.
//
// Pure function; any thread may call it.
#pragma once

#include "core/workout.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelmora::storage {

struct ZwoDocument {
    std::optional<std::string> name;
    std::optional<std::string> author;
    std::optional<std::string> category;
    std::optional<std::string> description;
    std::vector<core::RawBlock> blocks;
};

// Parses UTF-8 XML text. On a syntax error returns "XML parse error: {expat's text}".
// External entities are never loaded, and entity expansion is bounded.
std::variant<ZwoDocument, std::string> parse_zwo(std::string_view xml);

}  // namespace pelmora::storage
