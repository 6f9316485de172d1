// Plays the ride sounds through the desktop's sound server (PulseAudio, or PipeWire speaking
// its protocol) on a thread of its own, so the frame never waits on audio. The stream opens
// when a ride begins (a new stream can take a second to start playing) or with the first
// sound, and closes after the ride once quiet for a few seconds, letting the device sleep.
// Without a server the sounds are dropped and that is logged once.
#pragma once

#include "core/sound_cue.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace pelmora::sound {

class PulsePlayer final : public core::SoundPlayer {
  public:
    PulsePlayer();
    ~PulsePlayer() override;
    PulsePlayer(const PulsePlayer&) = delete;
    PulsePlayer& operator=(const PulsePlayer&) = delete;

    void play(core::SoundCue cue) override;
    void keep_ready(bool on) override;
    // True while the stream is open and started (tests wait on it).
    bool ready() const { return ready_.load(); }
    // Sounds handed to the server and played out (tests wait on it).
    std::size_t played() const { return played_.load(); }

  private:
    struct Queued {
        core::SoundCue cue;
        std::chrono::steady_clock::time_point at;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    bool keep_ready_ = false;
    std::uint64_t ready_asked_ = 0;  // counts keep_ready(true)
    std::atomic<bool> ready_ = false;
    std::atomic<std::size_t> played_ = 0;
    std::thread thread_;
};

}  // namespace pelmora::sound
