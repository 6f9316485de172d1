// Reader of the workout file XML: the four metadata texts, the tags and the block elements of
// the workout section (with their text events), as raw blocks ready for expansion. Knows nothing
// about files.
//
// Plain files go through a quick reader of our own; everything else, and every file that is
// not well formed, through expat (streaming). A ZwoReader keeps one expat parser and resets
// it for every document, which spares the set-up cost when a whole library is read. One thread at a
// time per reader; `parse_zwo` may be called from any thread.
#pragma once

#include "core/workout.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct XML_ParserStruct;

namespace pelmora::storage {

struct ZwoDocument {
    std::optional<std::string> name;
    std::optional<std::string> author;
    std::optional<std::string> category;
    std::optional<std::string> description;
    std::vector<std::string> tags;  // the names of the <tags> section's <tag> elements
    std::vector<core::RawBlock> blocks;

    bool operator==(const ZwoDocument&) const = default;
};

class ZwoReader {
  public:
    ZwoReader();
    ~ZwoReader();
    ZwoReader(const ZwoReader&) = delete;
    ZwoReader& operator=(const ZwoReader&) = delete;

    // Parses UTF-8 XML text. On a syntax error returns "XML parse error: {expat's text}".
    // External entities are never loaded, and entity expansion is bounded.
    std::variant<ZwoDocument, std::string> parse(std::string_view xml);
    // The same with expat alone, the reference the quick reader is checked against.
    std::variant<ZwoDocument, std::string> parse_with_expat(std::string_view xml);

  private:
    XML_ParserStruct* parser_;
};

// One document with a reader of its own.
std::variant<ZwoDocument, std::string> parse_zwo(std::string_view xml);

}  // namespace pelmora::storage
