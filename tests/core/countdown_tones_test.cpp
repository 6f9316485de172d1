#include "core/countdown_tones.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmora::core {
namespace {

// 60 s easy, 2 s sprint, 30 s easy (FTP 200).
Workout sprint_between_easies() {
    Workout w;
    w.segments = {
        {"Easy", 0, 60, 0.5f, 0.5f}, {"Sprint", 60, 2, 1.5f, 1.5f}, {"Easy", 62, 30, 0.5f, 0.5f}};
    w.total_secs = 92;
    return w;
}

std::optional<WorkoutStep> countdown_step_at(const Workout& w, std::uint32_t position) {
    return workout_step_at(w, position, 200, 100);
}

TEST(CountdownTones, SoundAtTheLastThreeSecondsOfEachSegmentRiddenThrough) {
    const Workout w = sprint_between_easies();
    std::vector<std::uint32_t> sounded;
    for (std::uint32_t at = 1; at <= w.total_secs; ++at) {
        if (countdown_tone_due(countdown_step_at(w, at - 1), countdown_step_at(w, at))) {
            sounded.push_back(at);
        }
    }
    // Into the sprint at 57, 58, 59 s; the 2-s sprint has only its last second left after it
    // began (61 s); into the end at 89, 90, 91 s. The segment's first second never sounds.
    EXPECT_EQ(sounded, (std::vector<std::uint32_t>{57, 58, 59, 61, 89, 90, 91}));
}

TEST(CountdownTones, NothingForASkipAStandstillOrNoWorkout) {
    const Workout w = sprint_between_easies();
    struct Case {
        const char* what;
        std::optional<std::uint32_t> before, now;
        bool due;
    };
    const Case cases[] = {
        {"a skip from the middle of a segment into the next", 30, 60, false},
        {"a skip that lands on the next segment's last seconds", 59, 61, false},
        {"paused: the same second again", 58, 58, false},
        {"a frame that jumped two seconds into the countdown", 55, 58, true},
        {"before the countdown", 50, 51, false},
        {"the workout's end", 91, std::nullopt, false},
        {"no step before", std::nullopt, 58, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = c.before ? countdown_step_at(w, *c.before) : std::nullopt;
        const auto now = c.now ? countdown_step_at(w, *c.now) : std::nullopt;
        EXPECT_EQ(countdown_tone_due(before, now), c.due);
    }
}

}  // namespace
}  // namespace pelmora::core
