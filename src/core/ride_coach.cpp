/*
 * Turns each frame's readings into at most one short coaching cue. A frame first expires the old
 * cue and then, if none is showing, runs the rules in order of priority: W′ balance, heart rate
 * zone, then either power or cadence. Apart from the W′ warning, a rule adds the frame's dt to a
 * timer in the coach while its condition lasts and raises a cue once the timer is full. Raising a
 * cue clears all the timers and starts the spacing to the next one.
 */
#include "core/ride_coach.hpp"

#include "core/hr_zones.hpp"

#include <array>

#include <fmt/format.h>

namespace pelmora::core {
namespace {

constexpr std::array<std::string_view, 4> kPushHarder = {"Push harder", "More power", "Dig in",
                                                         "Give it some gas"};
constexpr std::array<std::string_view, 3> kSpinFaster = {"Spin faster", "Pick up your cadence",
                                                         "Cadence up"};
constexpr std::array<std::string_view, 3> kEaseOff = {"Ease off", "Take it easy", "Back off a bit"};
constexpr std::string_view kSmoothItOut = "Take it easy \u2014 smooth it out";
constexpr std::string_view kPickUpCadence = "Pick up your cadence";

// How long a condition must last before it raises its cue.
constexpr float kConditionSecs = 5.0f;
constexpr float kLowCadenceNoTargetSecs = 7.0f;
// Below this an ERG target is too light to coach power against; cadence is coached instead.
constexpr float kMinCoachedTargetW = 50.0f;

template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& group, std::int64_t wall_ms) {
    constexpr auto n = static_cast<std::int64_t>(N);
    // The second remainder keeps the index in range for a negative reading: with four variants, -1
    // gives -1, then 3, then 3.
    return group[static_cast<std::size_t>(((wall_ms % n) + n) % n)];
}

// The zone rule; true when it raised a cue.
bool zone_rule(RideCoach& c, const CoachInput& in, std::uint8_t target) {
    const std::optional<int> zone = hr_zone_of(in.heart_rate_bpm, in.max_hr_bpm);
    if (!zone) {
        c.below_zone_secs = 0.0f;
        c.above_zone_secs = 0.0f;
        return false;
    }
    if (*zone < target) {
        c.below_zone_secs += in.dt;
        c.above_zone_secs = 0.0f;
        if (c.below_zone_secs >= kConditionSecs) {
            c.show(fmt::format("Lift into Zone {}", target), CueTone::encourage, in.now);
            return true;
        }
    } else if (*zone > target) {
        c.above_zone_secs += in.dt;
        c.below_zone_secs = 0.0f;
        if (c.above_zone_secs >= kConditionSecs) {
            c.show(fmt::format("Ease back to Zone {}", target), CueTone::hr_zone, in.now);
            return true;
        }
    } else {
        c.below_zone_secs = 0.0f;
        c.above_zone_secs = 0.0f;
    }
    return false;
}

// The target must be above zero, which the caller's minimum of 50 W ensures. For 200 W the rider
// is under below 170 W and over above 230 W; anything between clears both timers.
void power_rule(RideCoach& c, const CoachInput& in, float target) {
    const float q = in.power_w / target;
    if (q < 0.85f) {
        c.under_power_secs += in.dt;
        c.over_power_secs = 0.0f;
    } else if (q > 1.15f) {
        c.over_power_secs += in.dt;
        c.under_power_secs = 0.0f;
    } else {
        c.under_power_secs = 0.0f;
        c.over_power_secs = 0.0f;
    }
    // A cadence of 0 does not count as slow. Slow pedalling raises no cue by itself here; it only
    // changes what an under-power cue says.
    const bool low_cadence = in.cadence_rpm > 0.0f && in.cadence_rpm < 70.0f;
    c.low_cadence_secs = low_cadence ? c.low_cadence_secs + in.dt : 0.0f;

    // Each power timer is cleared while the other runs, so at most one of them can be full.
    if (c.over_power_secs >= kConditionSecs) {
        const std::string_view text =
            in.cadence_rpm > 100.0f ? kSmoothItOut : message_ease_off(in.wall_ms);
        c.show(std::string(text), CueTone::ease, in.now);
    } else if (c.under_power_secs >= kConditionSecs) {
        if (low_cadence && c.low_cadence_secs >= kConditionSecs) {
            c.show(std::string(message_spin_faster(in.wall_ms)), CueTone::cadence, in.now);
        } else {
            c.show(std::string(message_push_harder(in.wall_ms)), CueTone::encourage, in.now);
        }
    }
}

// Uses the same timer as the power rule, but with a lower limit of 55 rpm and a longer wait of 7
// seconds.
void cadence_rule(RideCoach& c, const CoachInput& in) {
    if (in.cadence_rpm > 0.0f && in.cadence_rpm < 55.0f) {
        c.low_cadence_secs += in.dt;
        if (c.low_cadence_secs >= kLowCadenceNoTargetSecs) {
            c.show(std::string(kPickUpCadence), CueTone::cadence, in.now);
        }
    } else {
        c.low_cadence_secs = 0.0f;
    }
}

// Steps 2 to 6 of a frame: the rules, at most one cue.
void advance_rules(RideCoach& c, const CoachInput& in) {
    if (in.elapsed_secs < kWarmUpSecs || in.paused) {
        c.zero_timers();
        return;
    }
    // While waiting out the spacing the timers hold still, so a condition needs its full
    // time again once cues may come.
    if (c.last_cue_at && in.now - *c.last_cue_at < kCueSpacing) return;

    // Needs no timer: one low reading is enough. The flag is set only when the cue is really
    // shown, so a warning held back by the spacing still comes afterwards if the balance is still
    // low.
    if (in.w_prime_percent && *in.w_prime_percent < kWPrimeWarnPercent && !c.w_prime_warned) {
        c.w_prime_warned = true;
        c.show(std::string(kWPrimeNearlyEmpty), CueTone::ease, in.now);
        return;
    }
    if (in.target_hr_zone && zone_rule(c, in, *in.target_hr_zone)) return;

    // A target of 40 W, like no target at all, goes to the cadence rule.
    if (in.target_power_w && *in.target_power_w >= kMinCoachedTargetW) {
        power_rule(c, in, *in.target_power_w);
    } else {
        cadence_rule(c, in);
    }
}

}  // namespace

void RideCoach::show(std::string text, CueTone cue_tone, MonotonicClock::time_point now) {
    message = std::move(text);
    shown_at = now;
    tone = cue_tone;
    // Outlives the message, which is dropped after 3.5 s while the spacing runs for 12. After a
    // cue at 100 s the timers start again at 112 s, so a timed cue can return at about 117 s.
    last_cue_at = now;
    zero_timers();
}

// `shown_at` and `tone` may keep old values because they are read only while there is a message.
// With no last cue time, the next cue need not wait out the spacing.
void RideCoach::reset() {
    message.reset();
    last_cue_at.reset();
    w_prime_warned = false;
    zero_timers();
}

void RideCoach::zero_timers() {
    under_power_secs = 0.0f;
    over_power_secs = 0.0f;
    low_cadence_secs = 0.0f;
    below_zone_secs = 0.0f;
    above_zone_secs = 0.0f;
}

// Checks the age itself, so a cue that has run out is not returned even if no step has cleared it
// yet.
std::optional<CoachCue> RideCoach::current_cue(MonotonicClock::time_point now) const {
    if (!message || now - shown_at >= kCueDisplayTime) return std::nullopt;
    return CoachCue{*message, tone};
}

std::string_view message_push_harder(std::int64_t wall_ms) {
    return pick(kPushHarder, wall_ms);
}
std::string_view message_spin_faster(std::int64_t wall_ms) {
    return pick(kSpinFaster, wall_ms);
}
std::string_view message_ease_off(std::int64_t wall_ms) {
    return pick(kEaseOff, wall_ms);
}

std::optional<CoachCue> coach_step(RideCoach& coach, const CoachInput& in) {
    // Runs before the rules and outside their warm-up, pause and spacing checks, so a recovery
    // above 50 % during a pause also allows a new warning.
    if (in.w_prime_percent && *in.w_prime_percent > kWPrimeRearmPercent) {
        coach.w_prime_warned = false;
    }
    // A cue on screen expires first; while it is still showing no new cue is considered.
    if (coach.message && in.now - coach.shown_at >= kCueDisplayTime) coach.message.reset();
    if (!coach.message) advance_rules(coach, in);
    // Asked after the rules, so a cue raised in this frame is returned in the same frame.
    return coach.current_cue(in.now);
}

}  // namespace pelmora::core
