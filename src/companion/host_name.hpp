// The computer's name as the companion sees it (hello message, service instance). Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::companion {

// The host name, or "Pelmora" when it cannot be read or is not valid UTF-8.
std::string companion_host_name();

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

}  // namespace pelmora::companion
