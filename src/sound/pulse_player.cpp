#include "sound/pulse_player.hpp"

#include "core/logging.hpp"
#include "sound/tone_samples.hpp"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <memory>
#include <vector>

namespace pelmora::sound {

namespace {

constexpr std::string_view kTarget = "pelmora::sound";
// A countdown tone heard late is worse than none; a frame or two of delay is fine.
constexpr auto kStaleAfter = std::chrono::milliseconds(500);
constexpr std::size_t kMostQueued = 4;
// Quiet this long, the stream closes.
constexpr auto kCloseAfter = std::chrono::seconds(10);
// After a failed connection, the next sound tries again no sooner than this.
constexpr auto kRetryAfter = std::chrono::seconds(30);

struct SimpleClose {
    void operator()(pa_simple* s) const { pa_simple_free(s); }
};
using Stream = std::unique_ptr<pa_simple, SimpleClose>;

Stream open_stream(std::string* error) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kSampleRate, 1};
    // A short target buffer: the server's default of about two seconds would sound every
    // countdown tone a second late. A tenth of a second still rides out a busy moment.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(100'000, &format));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int code = 0;
    pa_simple* s = pa_simple_new(nullptr, "Torvel", PA_STREAM_PLAYBACK, nullptr, "Ride cues",
                                 &format, nullptr, &attr, &code);
    if (!s) *error = pa_strerror(code);
    return Stream(s);
}

}  // namespace

PulsePlayer::PulsePlayer() : thread_([this] { run(); }) {}

PulsePlayer::~PulsePlayer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void PulsePlayer::play(core::SoundCue cue) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMostQueued) queue_.pop_front();
        queue_.push_back({cue, std::chrono::steady_clock::now()});
    }
    wake_.notify_one();
}

void PulsePlayer::keep_ready(bool on) {
    {
        std::lock_guard lock(mutex_);
        keep_ready_ = on;
        if (on) ++ready_asked_;
    }
    wake_.notify_one();
}

void PulsePlayer::run() {
    Stream stream;
    bool failure_logged = false;
    // The epoch: the first attempt may come at once.
    std::chrono::steady_clock::time_point retry_at{};
    const auto close = [&] {
        stream.reset();
        ready_ = false;
    };
    // Opens the stream and starts it with a moment of silence; called without the lock.
    const auto open = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (stream || now < retry_at) return;
        std::string error;
        stream = open_stream(&error);
        if (!stream) {
            retry_at = now + kRetryAfter;
            if (!failure_logged) {
                logging::warn(kTarget, "No sound: {}", error);
                failure_logged = true;
            }
            return;
        }
        const std::vector<std::int16_t> silence(kSampleRate / 10, 0);
        int code = 0;
        if (pa_simple_write(stream.get(), silence.data(), silence.size() * sizeof(silence[0]),
                            &code) < 0) {
            logging::warn(kTarget, "Sound stopped: {}", pa_strerror(code));
            close();
            return;
        }
        ready_ = true;
    };

    std::uint64_t ready_seen = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        const bool woke = wake_.wait_for(lock, kCloseAfter, [&] {
            return stopping_ || !queue_.empty() || ready_asked_ != ready_seen;
        });
        if (stopping_) return;
        if (!woke) {
            // Quiet after the ride: let go of the stream (and the sound device).
            if (stream && !keep_ready_) {
                lock.unlock();
                close();
                lock.lock();
            }
            continue;
        }
        if (ready_asked_ != ready_seen) {
            ready_seen = ready_asked_;
            lock.unlock();
            open();
            lock.lock();
            continue;
        }
        const Queued next = queue_.front();
        queue_.pop_front();
        lock.unlock();
        open();
        if (stream && std::chrono::steady_clock::now() - next.at <= kStaleAfter) {
            const auto samples = tone_samples(next.cue);
            int code = 0;
            if (pa_simple_write(stream.get(), samples.data(), samples.size() * sizeof(samples[0]),
                                &code) < 0 ||
                pa_simple_drain(stream.get(), &code) < 0) {
                logging::warn(kTarget, "Sound stopped: {}", pa_strerror(code));
                close();
            } else {
                ++played_;
            }
        }
        lock.lock();
    }
}

}  // namespace pelmora::sound
