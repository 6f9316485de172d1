/*
 * Pins the exact texts and bar heights the ride history shows for a ride's figures. Each test
 * feeds plain values to one free function and compares the result, so no app or window is needed.
 * The cases sit mostly at the borders where the wording changes, such as 59 and 60 seconds.
 */
#include "ui/history_text.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

// Two units at most: seconds alone below a minute, minutes and seconds below an hour, then hours
// and minutes. The smaller unit is padded to two digits.
TEST(HistoryText, Durations) {
    const struct {
        std::uint64_t secs;
        const char* text;
    } cases[] = {{0, "0s"},         {59, "59s"},      {60, "1m 00s"},   {61, "1m 01s"},
                 {3599, "59m 59s"}, {3600, "1h 00m"}, {3661, "1h 01m"}, {36000, "10h 00m"}};
    for (const auto& c : cases) EXPECT_EQ(ride_duration_text(c.secs), c.text) << c.secs;
}

TEST(HistoryText, DistancesBelowATenthOfAKilometreShowNone) {
    const struct {
        float km;
        const char* text;
    } cases[] = {{0.0f, "--"}, {0.05f, "--"}, {0.1f, "0.1 km"}, {12.34f, "12.3 km"}, {-1.0f, "--"}};
    for (const auto& c : cases) EXPECT_EQ(ride_distance_text(c.km), c.text) << c.km;
}

// Without a descent, a climb that rounds to 0 gives an empty text; with one, both figures appear
// even at 0. Halves round up, 612.5 to 613.
TEST(HistoryText, ClimbAndDescent) {
    const struct {
        float up;
        std::optional<float> down;
        const char* text;
    } cases[] = {
        {0.0f, std::nullopt, ""},
        {0.4f, std::nullopt, ""},
        {612.5f, std::nullopt, "\u2191 613 m"},
        {20.0f, 10.4f, "\u2191 20 m  \u2193 10 m"},
        {0.0f, 0.0f, "\u2191 0 m  \u2193 0 m"},  // a flat route says so
        {-3.0f, std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ride_climb_text(c.up, c.down), c.text) << c.up;
}

TEST(HistoryText, TheDateIsTheOneWhereTheRideWasRidden) {
    using namespace std::chrono;
    // 23:30 UTC on 4 June was already 5 June in Berlin (UTC+2), still 4 June in New York.
    const auto instant = sys_days(year(2026) / 6 / 4) + hours(23) + minutes(30);
    // The second value is the offset from UTC in seconds: 23:30 plus 2 h is 01:30 on the next day,
    // while minus 4 h is 19:30 on the same day.
    EXPECT_EQ(ride_date_text({instant, 2 * 3600}), "Jun 05");
    EXPECT_EQ(ride_date_text({instant, -4 * 3600}), "Jun 04");
    EXPECT_EQ(ride_date_text({sys_days(year(2025) / 12 / 31), 0}), "Dec 31");
}

TEST(HistoryText, IntensityOfTheBars) {
    const struct {
        std::uint16_t power, ftp;
        float intensity;
    } cases[] = {{150, 0, 0.5f},    // no FTP yet
                 {150, 300, 0.5f},  // half of FTP
                 {400, 250, 1.0f},  // above FTP: full height
                 {0, 250, 0.15f},   // never flat
                 {250, 250, 1.0f}};
    // The result is power over FTP, held between 0.15 and 1. An FTP of 0 must not be divided by.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(ride_intensity(c.power, c.ftp), c.intensity) << c.power << "/" << c.ftp;
    }
}

}  // namespace
}  // namespace pelmora::ui
