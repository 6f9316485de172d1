#include "support/ride_script.hpp"

#include <gtest/gtest.h>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;

TEST(CoachStep, TheCoachFollowsTheTickWhileTheSessionRuns) {
    AppHarness h;
    h.frame();
    connect_devices(h);
    h.app->start_zone_ride(2);
    // Heart rate 150 is zone 3 of the default maximum, 190.
    const Feed feed{ev::TrainerData{150.0f, 85.0f, 30.0f, 0.0f}, 150};
    ride_for(h, 49500ms, 250ms, feed);  // warm-up, then 4.5 s above the zone
    EXPECT_FALSE(h.app->ride()->coach().message);
    ride_for(h, 500ms, 250ms, feed);
    EXPECT_EQ(h.app->ride()->coach().message, "Ease back to Zone 2");
    EXPECT_EQ(h.app->ride()->coach().tone, core::CueTone::hr_zone);

    h.app->end_workout_ride();
    EXPECT_FALSE(h.app->ride()->coach().message);  // ending clears the coach
    ride_for(h, 60s);
    EXPECT_FALSE(h.app->ride()->coach().message);  // and it rests without a session
}

}  // namespace
}  // namespace pelmora::testing
