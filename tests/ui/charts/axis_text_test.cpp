/*
 * Checks the texts that chart axes and cursor labels make from plain numbers: minutes, log10 of
 * seconds, days, and values with a unit.
 */
#include "ui/charts/axis_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora::ui {
namespace {

TEST(AxisText, RideTimeReadsAsMinutesOnTheAxisAndAsAClockUnderTheCursor) {
    // The second argument decides the form: the value 20 with 10 reads in minutes, while 2 with
    // 0.2 reads as a clock.
    EXPECT_EQ(charts::minutes_tick_text(20, 10), "20 min");
    EXPECT_EQ(charts::minutes_tick_text(90, 30), "1:30 h");
    // A short ride's axis: every value as a clock, the whole minutes too.
    EXPECT_EQ(charts::minutes_tick_text(0.5, 0.5), "0:30");
    EXPECT_EQ(charts::minutes_tick_text(1, 0.5), "1:00");
    EXPECT_EQ(charts::minutes_tick_text(2, 0.2), "2:00");
    EXPECT_EQ(charts::minutes_clock_text(23 + 10.0 / 60), "23:10");
    EXPECT_EQ(charts::minutes_clock_text(62 + 5.0 / 60), "1:02:05");
    // A cursor left of the start reads as zero, not as a negative time.
    EXPECT_EQ(charts::minutes_clock_text(-0.5), "0:00");
}

TEST(AxisText, PowerCurveDurationsAndDays) {
    // The curve's axis holds log10 of the seconds. 3600 s reads in hours, but 5400 s stays at 90
    // min.
    EXPECT_EQ(charts::curve_duration_text(std::log10(5.0)), "5 s");
    EXPECT_EQ(charts::curve_duration_text(std::log10(300.0)), "5 min");
    EXPECT_EQ(charts::curve_duration_text(std::log10(3600.0)), "1 h");
    EXPECT_EQ(charts::curve_duration_text(std::log10(5400.0)), "90 min");
    using namespace std::chrono;
    EXPECT_EQ(charts::day_text(sys_days(year(2026) / October / 6)), "6 Oct");
    EXPECT_EQ(charts::day_text(sys_days(year(2026) / January / 31)), "31 Jan");
    EXPECT_EQ(charts::with_unit("W")(281.4), "281 W");
    EXPECT_EQ(charts::with_unit_1("kJ")(12.44), "12.4 kJ");
}

}  // namespace
}  // namespace pelmora::ui
