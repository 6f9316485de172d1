// Standard base 64 (RFC 4648, padding optional, whitespace skipped) for the workout files the
// calendar sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora::intervals {

// Nothing when the text holds anything but the alphabet, '=' padding and whitespace.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace pelmora::intervals
