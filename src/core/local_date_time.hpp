// A moment in time together with the UTC offset of the place it was read in: what a ride's
// start is stored as. Plain value; any thread may use these functions (they only read the
// process's time zone).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pelmora::core {

using Nanos = std::chrono::nanoseconds;
using SysNanos = std::chrono::sys_time<Nanos>;

struct LocalDateTime {
    SysNanos instant{};            // the moment, as UTC
    std::int32_t offset_secs = 0;  // local time minus UTC at that moment, in seconds

    bool operator==(const LocalDateTime&) const = default;
};

// The wall-clock reading of a LocalDateTime: what a clock on the wall showed at that moment.
struct CivilDateTime {
    std::int32_t year = 1970;
    std::uint32_t month = 1;  // 1..12
    std::uint32_t day = 1;    // 1..31
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
    std::uint32_t nanosecond = 0;

    bool operator==(const CivilDateTime&) const = default;
};

// The process's local UTC offset at a moment (from the time zone database; TZ honoured).
std::int32_t local_offset_at(SysNanos instant);

// The moment in the process's local time zone (system_clock's time points convert).
LocalDateTime to_local(SysNanos instant);

// Now, in local time.
LocalDateTime local_now();

CivilDateTime civil(const LocalDateTime& at);

// "Jan" … "Dec" for months 1…12 (the texts the pages show dates with).
const char* month_abbreviation(std::uint32_t month);

// "YYYY-MM-DD": ten characters, digits with dashes at 4 and 7 (the calendar is not checked).
bool is_date_text(std::string_view text);

// The local calendar year at a moment as an unsigned 16-bit number; nothing when it does
// not fit (before year 0 or after 65535).
std::optional<std::uint16_t> local_year_at(std::chrono::system_clock::time_point instant);
std::optional<std::uint16_t> current_local_year();

}  // namespace pelmora::core
