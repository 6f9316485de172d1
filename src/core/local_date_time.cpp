/*
 * Pairs a UTC moment with the local offset valid at that moment, and turns the pair into calendar
 * fields. The offset comes from the system once, in to_local; civil then works from the stored
 * offset alone, so a saved moment reads the same after the process's time zone changes. The year
 * helpers run through both steps.
 */
#include "core/local_date_time.hpp"

#include <array>
#include <cctype>
#include <ctime>

namespace pelmora::core {

using std::chrono::floor;
using std::chrono::seconds;

std::int32_t local_offset_at(SysNanos instant) {
    // Floor, not truncation, keeps moments before 1970 in the right second: -0.5 s becomes -1, not
    // 0.
    const std::time_t secs =
        static_cast<std::time_t>(floor<seconds>(instant).time_since_epoch().count());
    std::tm parts{};
    // A moment the system cannot convert is treated as UTC.
    if (localtime_r(&secs, &parts) == nullptr) return 0;
    return static_cast<std::int32_t>(parts.tm_gmtoff);
}

LocalDateTime to_local(SysNanos instant) {
    return {instant, local_offset_at(instant)};
}

LocalDateTime local_now() {
    return to_local(std::chrono::time_point_cast<Nanos>(std::chrono::system_clock::now()));
}

CivilDateTime civil(const LocalDateTime& at) {
    // Shifting the moment by its offset lets the plain UTC calendar arithmetic below give local
    // fields: 23:30 UTC with an offset of 3600 reads 00:30 on the next day.
    const SysNanos wall = at.instant + seconds(at.offset_secs);
    const auto day = floor<std::chrono::days>(wall);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss<Nanos> tod{wall - day};
    CivilDateTime out;
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<unsigned>(ymd.month());
    out.day = static_cast<unsigned>(ymd.day());
    out.hour = static_cast<std::uint32_t>(tod.hours().count());
    out.minute = static_cast<std::uint32_t>(tod.minutes().count());
    out.second = static_cast<std::uint32_t>(tod.seconds().count());
    out.nanosecond = static_cast<std::uint32_t>(tod.subseconds().count());
    return out;
}

std::optional<std::uint16_t> local_year_at(std::chrono::system_clock::time_point instant) {
    const int year = civil(to_local(std::chrono::time_point_cast<Nanos>(instant))).year;
    if (year < 0 || year > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(year);
}

std::optional<std::uint16_t> current_local_year() {
    return local_year_at(std::chrono::system_clock::now());
}

const char* month_abbreviation(std::uint32_t month) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Adding 11 maps 1 to index 0 without going below zero; month 0 gives "Dec" and 13 gives
    // "Jan", so the index stays within the table.
    return kMonths[(month + 11) % 12];
}

bool is_date_text(std::string_view text) {
    if (text.size() != 10) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        // std::isdigit is undefined for negative values, which a plain char may hold for non-ASCII
        // bytes, hence the cast.
        if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

}  // namespace pelmora::core
