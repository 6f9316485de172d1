/*
 * Converts between moments with a UTC offset and RFC 3339 text. Reading walks the text once from
 * left to right with a shared position that the small helpers advance, and gives up at the first
 * mismatch. Only when the whole text has matched are the date and time checked for range and
 * combined into a moment, which is then converted to local time.
 */
#include "core/rfc3339.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>

namespace pelmora::core {

namespace {

// Reads exactly `count` decimal digits at `pos`, advancing it.
std::optional<std::uint32_t> digits(std::string_view text, std::size_t& pos, std::size_t count) {
    // On failure `pos` stays where it was. The callers ask for at most four digits, so the value
    // cannot overflow.
    if (pos + count > text.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    pos += count;
    return value;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// The date and time fields are the wall clock at the moment's own offset, which is why that same
// offset has to be written after them.
std::string format_rfc3339(const LocalDateTime& at, ZeroOffsetForm zero) {
    const CivilDateTime c = civil(at);
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day,
                                  c.hour, c.minute, c.second);
    if (c.nanosecond != 0) {
        // Picks the shortest of three widths that loses nothing: 250,000,000 ns becomes ".250",
        // 250,500,000 ns becomes ".250500", and anything finer takes nine digits.
        if (c.nanosecond % 1'000'000 == 0) {
            out += fmt::format(".{:03}", c.nanosecond / 1'000'000);
        } else if (c.nanosecond % 1'000 == 0) {
            out += fmt::format(".{:06}", c.nanosecond / 1'000);
        } else {
            out += fmt::format(".{:09}", c.nanosecond);
        }
    }
    if (at.offset_secs == 0 && zero == ZeroOffsetForm::Z) {
        out += 'Z';
    } else {
        // The sign is taken from the offset itself, because the hours alone would lose it: -1800 s
        // is 30 minutes and must read "-00:30". Seconds within the offset are not written.
        const std::int32_t minutes = std::abs(at.offset_secs) / 60;
        out += fmt::format("{}{:02}:{:02}", at.offset_secs < 0 ? '-' : '+', minutes / 60,
                           minutes % 60);
    }
    return out;
}

std::optional<LocalDateTime> parse_rfc3339(std::string_view text) {
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, '-')) return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day || pos >= text.size()) return std::nullopt;
    const char sep = text[pos++];
    if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, ':')) return std::nullopt;
    const auto second = digits(text, pos, 2);
    if (!second) return std::nullopt;

    std::uint32_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Counts every digit read, even those dropped, so that a lone "." can be refused and short
        // fractions scaled. Nine digits are the most that enter `nanos`, and they fit in 32 bits.
        std::size_t count = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Digits beyond nanoseconds are read and dropped.
            if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            ++count;
            ++pos;
        }
        if (count == 0) return std::nullopt;
        // Scales a short fraction up to nanoseconds: ".25" reads as 25 with two digits, and seven
        // multiplications by ten make it 250,000,000.
        for (std::size_t i = count; i < 9; ++i) nanos *= 10;
    }

    // The offset is required: a text that ends after the time names no definite moment.
    if (pos >= text.size()) return std::nullopt;
    std::int32_t offset = 0;
    const char sign = text[pos++];
    if (sign == '+' || sign == '-') {
        const auto oh = digits(text, pos, 2);
        if (!oh || !expect(text, pos, ':')) return std::nullopt;
        const auto om = digits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        offset = static_cast<std::int32_t>(*oh * 3600 + *om * 60) * (sign == '-' ? -1 : 1);
    } else if (sign != 'Z' && sign != 'z') {
        return std::nullopt;
    }
    // Anything left after the offset, even a space, makes the text invalid.
    if (pos != text.size()) return std::nullopt;

    const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(*year)},
                                          std::chrono::month{*month}, std::chrono::day{*day}};
    // A leap second (60) is accepted and lands on the next second.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    // Moments are kept in nanoseconds, which reach only from 1677 to 2262: a date beyond
    // would overflow rather than read.
    if (*year < 1678 || *year > 2261) return std::nullopt;

    const SysNanos wall = std::chrono::sys_days{ymd} + std::chrono::hours{*hour} +
                          std::chrono::minutes{*minute} + std::chrono::seconds{*second} +
                          Nanos{nanos};
    // Local time is UTC plus the offset, so the offset is subtracted to get UTC: 10:00 at +03:00
    // is 07:00 UTC.
    return to_local(wall - std::chrono::seconds{offset});
}

}  // namespace pelmora::core
