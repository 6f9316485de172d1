// The sounds Torvel makes during a ride, and the player the desktop gives them to. The model
// only says which sound is due; a player of the platform's (or a test's) makes it heard.
#pragma once

namespace pelmora::core {

enum class SoundCue {
    countdown,  // one of the three short tones counting into a workout's next segment
    coach,      // a coach cue has just appeared
};

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Never blocks the caller; a sound that cannot be played is dropped.
    virtual void play(SoundCue cue) = 0;
    // A ride that may sound has begun (true) or ended (false). A player whose output takes
    // time to start gets it going now, so that the first countdown tone is heard on time.
    virtual void keep_ready(bool /*on*/) {}
};

}  // namespace pelmora::core
