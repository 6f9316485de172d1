/*
 * Checks what a rider is told at a given second of a workout: the current segment, the time left
 * in it and in the whole workout, and the targets of the segment that follows. A table walks one
 * three-part workout across its boundaries, and a second test covers a ramp ahead and the scaling
 * by intensity.
 */
#include "core/workout_step.hpp"

#include <gtest/gtest.h>

namespace pelmora::core {
namespace {

// Warm-up 300 s ramping 50→75 %, 600 s at 105 %, 300 s at 50 % (FTP 240).
Workout three_steps() {
    Workout w;
    w.segments = {{"Warm-up", 0, 300, 0.50f, 0.75f},
                  {"Threshold", 300, 600, 1.05f, 1.05f},
                  {"Cool-down", 900, 300, 0.50f, 0.50f}};
    // Set by hand, so it must equal the end of the last segment, 900 + 300; the time left in the
    // workout is checked against it.
    w.total_secs = 1200;
    return w;
}

TEST(WorkoutStep, TellsTheSegmentItsTimeLeftAndTheNextOne) {
    const Workout w = three_steps();
    struct Case {
        std::uint32_t at;
        int intensity;
        std::size_t index;
        std::uint32_t left, workout_left;
        std::optional<NextSegment> next;
    };
    const Case cases[] = {
        {0, 100, 0, 300, 1200, NextSegment{"Threshold", 251, 251, 600}},
        {299, 100, 0, 1, 901, NextSegment{"Threshold", 251, 251, 600}},
        {300, 100, 1, 600, 900, NextSegment{"Cool-down", 120, 120, 300}},
        // Targets are whole watts as the trainer gets them: 105 % of 240 W in 32-bit float is
        // just under 252 W, so 251 W; 103 % of that is 258.53 W; of 120 W, 123.6 W.
        {10, 103, 0, 290, 1190, NextSegment{"Threshold", 259, 259, 600}},
        {899, 103, 1, 1, 301, NextSegment{"Cool-down", 124, 124, 300}},
        {1199, 100, 2, 1, 1, std::nullopt},
    };
    // Second 299 is the last of the warm-up and 300 already belongs to the threshold. Intensity
    // scales the truncated watts: 251 × 1.03 rounds to 259, where scaling the exact 252 would give
    // 259.56 and round to 260.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const auto step = workout_step_at(w, c.at, 240, c.intensity);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->index, c.index);
        EXPECT_EQ(step->label, w.segments[c.index].label);
        EXPECT_EQ(step->remaining_secs, c.left);
        EXPECT_EQ(step->workout_remaining_secs, c.workout_left);
        EXPECT_EQ(step->next.has_value(), c.next.has_value());
        if (step->next && c.next) {
            EXPECT_EQ(step->next->label, c.next->label);
            EXPECT_EQ(step->next->start_w, c.next->start_w);
            EXPECT_EQ(step->next->end_w, c.next->end_w);
            EXPECT_EQ(step->next->duration_secs, c.next->duration_secs);
        }
    }
    EXPECT_FALSE(workout_step_at(w, 1200, 240, 100));
}

TEST(WorkoutStep, ARampAheadNamesBothEndsAndIntensityStaysInItsRange) {
    Workout w;
    w.segments = {{"Easy", 0, 60, 0.5f, 0.5f}, {"Ramp", 60, 120, 0.6f, 1.2f}};
    w.total_secs = 180;
    const auto step = workout_step_at(w, 5, 200, 100);
    ASSERT_TRUE(step && step->next);
    EXPECT_EQ(step->next->start_w, 120);
    EXPECT_EQ(step->next->end_w, 240);
    EXPECT_EQ(at_intensity(200, 50), 100);
    EXPECT_EQ(at_intensity(200, 150), 300);
    // 65535 W at 150 % is 98302.5 W, more than 16 bits hold, so the result stays at 65535.
    EXPECT_EQ(at_intensity(65535, 150), 65535);
    EXPECT_EQ(at_intensity(0, 120), 0);
}

}  // namespace
}  // namespace pelmora::core
