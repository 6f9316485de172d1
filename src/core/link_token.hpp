// The secret in the companion page's link: 128 random bits as 32 lower-case hex digits.
// Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pelmora::core {

// From the system's random source.
std::string new_link_token();

// True for exactly 32 lower-case hex digits.
bool is_link_token(std::string_view text);

}  // namespace pelmora::core
