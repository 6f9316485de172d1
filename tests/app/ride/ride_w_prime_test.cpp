// The ride's live W′ balance: one step per riding second as recorded, a pause recovering as
// seconds at 0 W, and the coach's warning, against the model's definition (CP 250 W,
// W′ 20 000 J).
#include "app/ride/ride_session.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace pelmora::app {
namespace {

using namespace std::chrono_literals;

struct WPrimeRide {
    WPrimeRide()
        : session(RideStart{ZoneRide{2}, "Zone 2 Ride", "ride-w", now, wall, core::to_local(wall),
                            250, TrainerAbility{false, true, std::nullopt, std::nullopt},
                            core::CpValues{250, 20000}}) {}

    // Frames every quarter second over `span` at `watts` from a power meter.
    void ride_at(float watts, std::chrono::milliseconds span) {
        for (auto done = 0ms; done < span; done += 250ms) {
            now += 250ms;
            Readings r;
            r.power_w = watts;
            r.power_meter_live = true;
            session.tick(now, r);
            cue = session.coach_step(now, 0.25, wall, 190);
            if (cue) cues.push_back(cue->message);
        }
    }

    core::MonotonicClock::time_point now{std::chrono::hours(5)};
    core::WallClock::time_point wall{std::chrono::sys_days(std::chrono::year(2026) / 6 / 15)};
    RideSession session;
    std::optional<core::CoachCue> cue;
    std::vector<std::string> cues;
};

TEST(RideWPrime, SpentAboveCpAndRecoveredThroughAPause) {
    WPrimeRide r;
    ASSERT_EQ(r.session.w_prime_percent(), 100.0f);
    r.ride_at(350.0f, 100s);  // 100 J a second
    ASSERT_TRUE(r.session.w_prime_joules());
    EXPECT_FLOAT_EQ(*r.session.w_prime_joules(), 10000.0f);
    EXPECT_FLOAT_EQ(*r.session.w_prime_percent(), 50.0f);

    r.session.pause(r.now, ControlSource::RideScreen);
    for (int i = 0; i < 60 * 4; ++i) {
        r.now += 250ms;
        r.session.tick(r.now, Readings{});
    }
    r.session.resume(r.now, ControlSource::RideScreen);
    // 60 s at 0 W: 20 000 − 10 000 · (1 − 250 / 20 000)⁶⁰ = 15 298.6 J.
    EXPECT_NEAR(*r.session.w_prime_joules(), 15298.6f, 0.5f);
    EXPECT_EQ(r.session.elapsed_secs(), 100u);
}

TEST(RideWPrime, BelowZeroShowsAsZeroAndTheCoachWarnsOnce) {
    WPrimeRide r;
    r.ride_at(200.0f, 60s);  // past the coach's warm-up, nothing spent
    EXPECT_FLOAT_EQ(*r.session.w_prime_joules(), 20000.0f);
    // 200 s at 350 W empty it; 220 s go 2 000 J below. Under 20 % (4 000 J) from the 161st.
    r.ride_at(350.0f, 220s);
    EXPECT_FLOAT_EQ(*r.session.w_prime_joules(), -2000.0f);
    EXPECT_FLOAT_EQ(*r.session.w_prime_percent(), 0.0f);
    ASSERT_FALSE(r.cues.empty());
    EXPECT_EQ(r.cues.front(), "W\u2032 nearly empty \u2014 ease off");
    std::size_t warnings = 0;
    std::string last;
    for (const auto& c : r.cues) {
        if (c != last && c == "W\u2032 nearly empty \u2014 ease off") ++warnings;
        last = c;
    }
    EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace pelmora::app
