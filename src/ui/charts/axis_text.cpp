/*
 * Turns plain numbers into the short texts a chart shows. The unit writers return a function to be
 * called later, while the time and day writers give the text at once. Times are rounded to whole
 * units before they are split, so a part never reads 60.
 */
#include "ui/charts/axis_text.hpp"

#include <cmath>

#include <fmt/format.h>

namespace pelmora::ui::charts {

// The returned function keeps the pointer and not the text, so `unit` must outlive it, as a string
// literal does.
ValueText with_unit(const char* unit) {
    return [unit](double v) { return fmt::format("{:.0f} {}", v, unit); };
}

ValueText with_unit_1(const char* unit) {
    return [unit](double v) { return fmt::format("{:.1f} {}", v, unit); };
}

std::string minutes_tick_text(double minutes, double step) {
    // A short ride's axis steps in parts of a minute: all of its values read as a clock.
    if (step < 1 - 1e-9) return minutes_clock_text(minutes);
    const long m = std::lround(minutes);
    if (m < 60) return fmt::format("{} min", m);
    return fmt::format("{}:{:02} h", m / 60, m % 60);
}

// Negative times read as "0:00". Rounding comes first: 0.9999 minutes is 60 s and reads "1:00".
std::string minutes_clock_text(double minutes) {
    const long s = std::lround(std::max(0.0, minutes) * 60);
    if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

std::string curve_duration_text(double log_secs) {
    const long s = std::lround(std::pow(10.0, log_secs));
    if (s < 60) return fmt::format("{} s", s);
    // Only full hours use "h": 5400 s reads "90 min", 7200 s "2 h".
    if (s < 3600 || s % 3600 != 0) {
        return s % 60 == 0 ? fmt::format("{} min", s / 60)
                           : fmt::format("{} min {} s", s / 60, s % 60);
    }
    return fmt::format("{} h", s / 3600);
}

std::string day_text(std::chrono::sys_days day) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::chrono::year_month_day ymd(day);
    // Month 1 maps to index 0 and month 12 to 23 % 12 = 11.
    return fmt::format("{} {}", static_cast<unsigned>(ymd.day()),
                       kMonths[(static_cast<unsigned>(ymd.month()) + 11) % 12]);
}

}  // namespace pelmora::ui::charts
