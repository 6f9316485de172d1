// RFC 3339 text for ride start times: writing with the moment's own offset, reading any
// offset back into local time. Any thread.
#pragma once

#include "core/local_date_time.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pelmora::core {

// How a zero offset is written: the letter Z (history file) or "+00:00" (companion wire).
enum class ZeroOffsetForm { Z, Numeric };

// "2025-03-14T10:00:00.250+03:00": the fraction only when not zero, with 3, 6 or 9 digits
// (the fewest exact), then the offset.
std::string format_rfc3339(const LocalDateTime& at, ZeroOffsetForm zero = ZeroOffsetForm::Z);

// Any RFC 3339 date-time with an offset ('T', 't' or a space between date and time; 'Z',
// 'z' or ±hh:mm), converted into the process's local time. Nothing when the text is not one.
std::optional<LocalDateTime> parse_rfc3339(std::string_view text);

}  // namespace pelmora::core
