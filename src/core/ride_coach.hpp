// The ride coach: watches power against the ERG target, cadence, and heart rate against the
// target zone of a zone ride, and raises short cues ("Push harder", "Lift into Zone 2") that
// the ride screen and the companion show.
//
// A plain state object with a step function over one frame's readings, so the rules can be
// exercised without the application. Main thread only (it lives in the application state).
#pragma once

#include "core/clock.hpp"
#include "core/cue_tone.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::core {

// How long a cue stays on screen, and the least time from one cue to the next.
inline constexpr std::chrono::milliseconds kCueDisplayTime{3500};
inline constexpr std::chrono::seconds kCueSpacing{12};
// No cue in the first riding seconds: the rider is still settling in.
inline constexpr std::uint64_t kWarmUpSecs = 45;

// A cue as it is offered to the companion.
struct CoachCue {
    std::string message;
    CueTone tone = CueTone::encourage;

    bool operator==(const CoachCue&) const = default;
};

struct RideCoach {
    std::optional<std::string> message;  // the cue on screen; none when no cue is shown
    MonotonicClock::time_point shown_at{};
    CueTone tone = CueTone::encourage;
    std::optional<MonotonicClock::time_point> last_cue_at;
    float under_power_secs = 0.0f;
    float over_power_secs = 0.0f;
    float low_cadence_secs = 0.0f;
    float below_zone_secs = 0.0f;
    float above_zone_secs = 0.0f;
    // The W′ warning was given and waits for the balance to climb above half again.
    bool w_prime_warned = false;

    // Raises a cue: shows it from `now` and restarts every timer.
    void show(std::string text, CueTone cue_tone, MonotonicClock::time_point now);
    // No cue, no last cue time, all timers 0 (a new or ended ride).
    void reset();
    void zero_timers();

    // The cue on screen when it appeared less than the display time before `now`.
    std::optional<CoachCue> current_cue(MonotonicClock::time_point now) const;
};

inline constexpr std::string_view kWPrimeNearlyEmpty = "W\u2032 nearly empty \u2014 ease off";
// Below this share of W′ the coach warns once; above the other it may warn again.
inline constexpr float kWPrimeWarnPercent = 20.0f;
inline constexpr float kWPrimeRearmPercent = 50.0f;

// One variant of a cue group, picked by a wall-clock reading in milliseconds, so that
// consecutive cues of a group vary.
std::string_view message_push_harder(std::int64_t wall_ms);
std::string_view message_spin_faster(std::int64_t wall_ms);
std::string_view message_ease_off(std::int64_t wall_ms);

// What the coach looks at in one frame.
struct CoachInput {
    float power_w = 0.0f;
    float cadence_rpm = 0.0f;
    std::uint16_t heart_rate_bpm = 0;  // 0 = no reading
    std::uint16_t max_hr_bpm = 190;    // the rider's effective maximum
    std::uint64_t elapsed_secs = 0;
    bool paused = false;
    std::optional<float> target_power_w;
    std::optional<std::uint8_t> target_hr_zone;
    std::optional<float> w_prime_percent;  // the W′ balance, 0 to 100 %
    MonotonicClock::time_point now{};
    float dt = 0.0f;           // seconds since the previous frame
    std::int64_t wall_ms = 0;  // wall-clock milliseconds, for the choice of variant
};

// One frame of the coach: expires the cue on screen, advances the timers and raises at most
// one cue. Returns the cue to offer to the companion (the one on screen, while it is fresh).
std::optional<CoachCue> coach_step(RideCoach& coach, const CoachInput& in);

}  // namespace pelmora::core
