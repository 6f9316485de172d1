#include "sound/pulse_player.hpp"

#include "support/log_capture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pelmora::sound {
namespace {

using namespace std::chrono_literals;

template <class Pred>
bool pulse_wait_for(Pred pred, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Without a sound server a ride goes on in silence: one warning, no wait, no crash.
TEST(PulsePlayer, WithoutAServerSoundsAreDroppedAndThatIsLoggedOnce) {
    testing::LogCapture log;
    ::setenv("PULSE_SERVER", "unix:/nonexistent/torvel-test-pulse", 1);
    {
        PulsePlayer player;
        const auto before = std::chrono::steady_clock::now();
        player.play(core::SoundCue::countdown);
        player.play(core::SoundCue::coach);
        EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
        EXPECT_TRUE(pulse_wait_for([&] { return log.contains("No sound: "); }, 10s));
        player.play(core::SoundCue::countdown);
        EXPECT_EQ(player.played(), 0u);
    }
    ::unsetenv("PULSE_SERVER");
    std::size_t warnings = 0;
    for (const auto& line : log.lines()) {
        if (line.message.starts_with("No sound: ")) ++warnings;
    }
    EXPECT_EQ(warnings, 1u);
}

// Against a real server (tests/sound/private_pulse.sh starts one with a null sink and records
// its monitor): a ride begins, then three countdown tones a second apart and a coach cue.
// The script checks what was heard, the first tone's place too: a new stream on the null
// sink takes about a second to start, which the ride's beginning absorbs.
TEST(PulsePlayer, PlaysTheCountdownAndACoachCueOnARealServer) {
    if (std::getenv("TORVEL_TEST_PULSE") == nullptr) GTEST_SKIP() << "no private server";
    PulsePlayer player;
    player.keep_ready(true);
    ASSERT_TRUE(pulse_wait_for([&] { return player.ready(); }, 10s));
    const core::SoundCue cues[] = {core::SoundCue::countdown, core::SoundCue::countdown,
                                   core::SoundCue::countdown, core::SoundCue::coach};
    const auto start = std::chrono::steady_clock::now();
    std::size_t n = 0;
    for (const core::SoundCue cue : cues) {
        // The countdown's own rhythm: one sound a second.
        std::this_thread::sleep_until(start + std::chrono::seconds(n));
        player.play(cue);
        ++n;
        ASSERT_TRUE(pulse_wait_for([&] { return player.played() == n; }, 5s));
    }
    // Kept ready through a quiet stretch longer than the one that closes an idle stream.
    player.keep_ready(false);
    EXPECT_TRUE(player.ready());
}

}  // namespace
}  // namespace pelmora::sound
