#include "sound/tone_samples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>

namespace pelmora::sound {
namespace {

// Frequency from the rising zero crossings over a span of samples.
double pitch_of(std::span<const std::int16_t> samples, unsigned rate) {
    int rising = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++rising;
    }
    return rising / (static_cast<double>(samples.size()) / rate);
}

TEST(ToneSamples, EachCueIsItsNotesAtTheirPitchAndLength) {
    struct Case {
        core::SoundCue cue;
        std::vector<Note> notes;
    };
    // The countdown: 120 ms at A5; a coach cue: 90 ms at E5, then 120 ms at B5.
    const Case cases[] = {{core::SoundCue::countdown, {{880, 0.12}}},
                          {core::SoundCue::coach, {{660, 0.09}, {990, 0.12}}}};
    for (const Case& c : cases) {
        const auto samples = tone_samples(c.cue, 44100);
        std::size_t from = 0;
        for (const Note& note : c.notes) {
            SCOPED_TRACE(note.hz);
            const auto count = static_cast<std::size_t>(note.secs * 44100 + 0.5);
            ASSERT_LE(from + count, samples.size());
            const std::span<const std::int16_t> part(samples.data() + from, count);
            // Within one cycle over the note's length.
            EXPECT_NEAR(pitch_of(part, 44100), note.hz, 1.0 / note.secs);
            // Soft edges: silent at both ends, no click between two notes.
            EXPECT_EQ(part.front(), 0);
            EXPECT_LE(std::abs(part.back()), 64);
            from += count;
        }
        EXPECT_EQ(from, samples.size());
    }
}

TEST(ToneSamples, PeakIsHalfOfFullScaleAndReachedOnlyAfterTheFade) {
    const auto samples = tone_samples(core::SoundCue::countdown, 44100);
    const auto peak = *std::max_element(samples.begin(), samples.end());
    EXPECT_NEAR(peak, 16384, 2);
    // The first 2.5 ms (half of the fade) stay below half the peak.
    const std::span<const std::int16_t> start(samples.data(), 110);
    for (const std::int16_t s : start) EXPECT_LT(std::abs(s), 8192);
}

TEST(ToneSamples, ScaleWithTheRate) {
    EXPECT_EQ(tone_samples(core::SoundCue::countdown, 48000).size(), 5760u);
    EXPECT_TRUE(tone_samples(core::SoundCue::countdown, 0).empty());
}

}  // namespace
}  // namespace pelmora::sound
