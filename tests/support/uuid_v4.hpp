// What a random id the program makes looks like: a version 4 UUID in its 36-character
// lower-case hyphenated form.
#pragma once

#include <string_view>

namespace pelmora::testing {

bool is_uuid_v4(std::string_view text);

}  // namespace pelmora::testing
