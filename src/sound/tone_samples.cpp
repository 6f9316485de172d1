/*
 * Looks up a cue's notes and renders each as a faded sine wave, appended in order to one buffer
 * with no gap between them.
 */
#include "sound/tone_samples.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmora::sound {

namespace {

constexpr double kFadeSecs = 0.005;
constexpr double kPeak = 0.5 * 32767.0;

}  // namespace

std::vector<Note> notes_of(core::SoundCue cue) {
    switch (cue) {
        case core::SoundCue::countdown:
            return {{880.0, 0.12}};
        case core::SoundCue::coach:
            return {{660.0, 0.09}, {990.0, 0.12}};
    }
    // A cue with no case above has no notes, so its buffer comes out empty.
    return {};
}

std::vector<std::int16_t> tone_samples(core::SoundCue cue, unsigned rate) {
    std::vector<std::int16_t> out;
    if (rate == 0) return out;
    for (const Note& note : notes_of(cue)) {
        // At 44100 samples a second a 0.12 s note gives 5292 samples, with a fade of 220.5 at each
        // end.
        const auto count = static_cast<std::size_t>(std::lround(note.secs * rate));
        const double fade = kFadeSecs * rate;
        // With i below count, the distance count - 1 - i cannot wrap around.
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Raised-cosine edges: 0 at the first and last sample, 1 after 5 ms.
            const double from_edge = std::min<double>(i, count - 1 - i);
            const double gain =
                from_edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * from_edge / fade);
            const double value = kPeak * gain * std::sin(2.0 * std::numbers::pi * note.hz * t);
            out.push_back(static_cast<std::int16_t>(std::lround(value)));
        }
    }
    return out;
}

}  // namespace pelmora::sound
