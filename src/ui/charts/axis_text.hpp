// How the charts write their values: on the axes and in the tooltip under the cursor.
#pragma once

#include "ui/charts/line_plot.hpp"

#include <chrono>

namespace pelmora::ui::charts {

// "200 W", "150 bpm": whole numbers with their unit.
ValueText with_unit(const char* unit);
// "12.4 kJ": one decimal with its unit.
ValueText with_unit_1(const char* unit);

// Ride time given in minutes: "20 min" or "1:30 h" on an axis whose values are whole
// minutes apart, "0:30" and "1:00" on a short ride's axis that steps in parts of a minute;
// "23:10" or "1:02:05" under the cursor.
std::string minutes_tick_text(double minutes, double step);
std::string minutes_clock_text(double minutes);

// A power curve's duration, given as log10 of seconds: "5 s", "5 min", "1 h".
std::string curve_duration_text(double log_secs);

// A calendar day as "6 Oct".
std::string day_text(std::chrono::sys_days day);

}  // namespace pelmora::ui::charts
