// The samples of each ride sound: short sine tones with soft edges (a hard edge clicks),
// 16-bit mono. Pure; any thread.
#pragma once

#include "core/sound_cue.hpp"

#include <cstdint>
#include <vector>

namespace pelmora::sound {

inline constexpr unsigned kSampleRate = 44100;

struct Note {
    double hz = 0;
    double secs = 0;
};

// The countdown is one short high note; a coach cue two lower ones, so the ear tells them
// apart without looking.
std::vector<Note> notes_of(core::SoundCue cue);

// The notes one after another at `rate` samples a second, each faded in and out over 5 ms,
// peaking at half of full scale.
std::vector<std::int16_t> tone_samples(core::SoundCue cue, unsigned rate = kSampleRate);

}  // namespace pelmora::sound
