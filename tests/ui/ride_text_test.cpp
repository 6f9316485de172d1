/*
 * Checks the strings the ride screen builds from plain numbers, with no window or app: the title
 * bar status, the heart rate caption and the workout entry.
 */
#include "ui/ride_text.hpp"

#include <gtest/gtest.h>

namespace pelmora::ui {
namespace {

TEST(RideText, TitleBarStatus) {
    struct Case {
        RideStatus status;
        const char* text;
    };
    // Minutes left round up: 61 s read as 2 MIN, 60 s as 1. Past the end, at 1900 of 1800, the
    // text stays at 0. In the last row the zone target wins over the workout.
    const Case cases[] = {
        {{std::nullopt, std::nullopt, false, 0}, "READY"},
        {{std::nullopt, std::nullopt, true, 0}, "00:00"},
        {{std::nullopt, std::nullopt, true, 3599}, "59:59"},
        {{std::nullopt, std::nullopt, true, 3600}, "01:00:00"},
        {{std::nullopt, std::nullopt, true, 36000 + 61}, "10:01:01"},
        {{std::nullopt, 1800u, false, 0}, "30 MIN WORKOUT"},
        {{std::nullopt, 1800u, true, 1800 - 61, 1800 - 61}, "2 MIN REMAINING"},
        {{std::nullopt, 1800u, true, 1800 - 60, 1800 - 60}, "1 MIN REMAINING"},
        {{std::nullopt, 1800u, true, 1900, 1900}, "0 MIN REMAINING"},
        // What is left of a workout counts from its position: a skip shortens it.
        {{std::nullopt, 1800u, true, 60, 1200}, "10 MIN REMAINING"},
        {{std::uint8_t{2}, 1800u, true, 10}, "TARGET \u00b7 Zone 2 \u00b7 Endurance"},
    };
    for (const Case& c : cases) EXPECT_EQ(ride_status_text(c.status), c.text);
}

TEST(RideText, HeartRateCaptionAndWorkoutEntry) {
    // A rate of 0 means no reading.
    EXPECT_EQ(hr_caption(0, 190), "--");
    EXPECT_EQ(hr_caption(150, 190), "150 \u00b7 Z3");
    EXPECT_EQ(workout_entry_text("Sweet Spot 3x10", 3780), "Sweet Spot 3x10  \u00b7  63 min");
}

}  // namespace
}  // namespace pelmora::ui
