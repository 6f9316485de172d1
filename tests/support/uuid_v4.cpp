/*
 * Matches the whole text against one pattern, compiled once, so extra characters or upper-case
 * digits fail.
 */
#include "support/uuid_v4.hpp"

#include <regex>
#include <string>

namespace pelmora::testing {

bool is_uuid_v4(std::string_view text) {
    static const std::regex pattern(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(std::string(text), pattern);
}

}  // namespace pelmora::testing
