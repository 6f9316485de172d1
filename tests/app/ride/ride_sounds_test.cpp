/*
 * Checks which sounds a ride asks for and at what point. A recording player is handed to the app
 * in place of a real one and notes each cue with the workout's position in a list the test owns.
 * Scripted rides then drive the app through its frames, and the list is compared with the expected
 * seconds or count.
 */
#include "support/ride_script.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pelmora::testing {
namespace {

namespace ev = devices::event;

struct Heard {
    core::SoundCue cue;
    std::uint64_t workout_secs;  // where the workout stood when it sounded
};

// Hears what the model asks to play, with the workout's position at the time.
class HeardPlayer final : public core::SoundPlayer {
  public:
    HeardPlayer(std::vector<Heard>& heard, const app::PelmoraApp& app) : heard_(heard), app_(app) {}
    void play(core::SoundCue cue) override {
        // Without a ride there is no position to read, so the cue is noted at 0.
        const auto* ride = app_.ride();
        heard_.push_back({cue, ride ? ride->workout_position_secs() : 0});
    }
    void keep_ready(bool on) override { readies.push_back(on); }
    std::vector<bool> readies;

  private:
    std::vector<Heard>& heard_;
    const app::PelmoraApp& app_;
};

std::vector<std::uint64_t> countdowns_in(const std::vector<Heard>& heard) {
    std::vector<std::uint64_t> out;
    for (const Heard& h : heard) {
        // Other cues are dropped here, so the cases compare countdown tones alone.
        if (h.cue == core::SoundCue::countdown) out.push_back(h.workout_secs);
    }
    return out;
}

TEST(RideSounds, ThreeTonesCountIntoEachStepOfAWorkout) {
    // Three minutes: 0-60 s, 60-120 s, 120-180 s.
    struct Case {
        const char* what;
        std::function<void(AppHarness&)> ride;
        std::vector<std::uint64_t> countdowns;
    };
    // One second more than the 180 s workout, so the ride gets past the last step's end.
    const auto whole = [](AppHarness& h) { ride_for(h, 181s); };
    const Case cases[] = {
        {"ridden through, into each step and into the end",
         whole,
         {57, 58, 59, 117, 118, 119, 177, 178, 179}},
        {"a pause in the countdown holds it; it goes on after Resume",
         [](AppHarness& h) {
             // 58 s lies inside the 57-59 countdown, so the pause splits it. The riding adds up to
             // 58 + 123 = 181 s; the 10 paused seconds must not move the position.
             ride_for(h, 58s);
             h.app->pause_ride();
             ride_for(h, 10s);
             h.app->resume_ride();
             ride_for(h, 123s);
         },
         {57, 58, 59, 117, 118, 119, 177, 178, 179}},
        {"a skipped step sounds nothing for itself",
         [](AppHarness& h) {
             // The skip jumps from 30 s to 60 s, so 57-59 are never ridden; 121 s more lead from
             // 60 to 181.
             ride_for(h, 30s);
             h.app->skip_interval();
             ride_for(h, 121s);
         },
         {117, 118, 119, 177, 178, 179}},
        {"a free ride has no steps to count into",
         [](AppHarness& h) {
             // The loop below has already started the workout, so it is ended first.
             h.app->end_workout_ride();
             h.app->start_free_ride();
             ride_for(h, 181s);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        std::vector<Heard> heard;
        h.app->use_sound(std::make_unique<HeardPlayer>(heard, *h.app));
        set_up_rider(
            h, 250,
            {make_workout("Threes", {{60, 0.8f, 0.8f}, {60, 1.0f, 1.0f}, {60, 0.6f, 0.6f}})});
        h.app->select_workout(0);
        h.frame();
        h.app->start_workout_ride();
        c.ride(h);
        EXPECT_EQ(countdowns_in(heard), c.countdowns);
    }
}

TEST(RideSounds, ACoachCueChimesOnceAndCoachSoundOffSilencesAll) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        AppHarness h;
        std::vector<Heard> heard;
        auto player = std::make_unique<HeardPlayer>(heard, *h.app);
        // Taken before the move: moving the pointer leaves the player where it is, so the
        // reference still works once the app owns it.
        const std::vector<bool>& readies = player->readies;
        h.app->use_sound(std::move(player));
        h.app->set_coach_sound(on);
        h.frame();
        connect_devices(h);
        h.app->start_zone_ride(2);
        // The player gets ready as the ride begins, only when it may sound.
        ASSERT_FALSE(readies.empty());
        EXPECT_EQ(readies.back(), on);
        // Heart rate 150 is zone 3 of the default maximum, 190: "Ease back to Zone 2" at 50 s,
        // shown for 3.5 s, and no other cue before 62 s.
        const Feed feed{ev::TrainerData{150.0f, 85.0f, 30.0f, 0.0f}, 150};
        ride_for(h, 60s, 250ms, feed);
        ASSERT_EQ(h.app->ride()->coach().message, std::nullopt);
        // Proves the coach did give a cue, so silence with the sound off is not just a missing
        // cue.
        ASSERT_TRUE(h.app->ride()->coach().last_cue_at);
        const std::size_t chimes = on ? 1 : 0;
        // Counts cues of every kind, so a stray countdown would fail too.
        EXPECT_EQ(heard.size(), chimes);
        if (on) {
            EXPECT_EQ(heard[0].cue, core::SoundCue::coach);
        }
        h.app->end_workout_ride();
        EXPECT_FALSE(readies.back());
    }
    // The choice is kept for the next start.
    AppHarness h;
    h.app->set_coach_sound(false);
    // Opened on the first app's config location, so the setting must come from what was stored
    // there.
    AppHarness again(reopening(h.app->config_location()));
    EXPECT_FALSE(again.app->config().coach_sound);
}

}  // namespace
}  // namespace pelmora::testing
