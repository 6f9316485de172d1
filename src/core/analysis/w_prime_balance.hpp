// W′ balance: how much of the rider's work above critical power is left, second by second,
// and the matches a ride burnt. One formula for the ride screen, the ride page and the
// analysis. Pure; any thread.
#pragma once

#include "core/analysis/critical_power.hpp"
#include "core/ride_track.hpp"

#include <chrono>

#include <cstdint>
#include <span>
#include <vector>

namespace pelmora::core {

// An effort has to take at least this much out of W′ before it counts as a match.
inline constexpr float kMatchJoules = 2000.0f;

// The balance after one riding second at `watts`, from `balance` before it: above CP the
// excess is spent; below CP it comes back in proportion to what is missing. It may go below
// 0 (the rider beat the model) and is kept as it is.
float w_prime_step(float balance, float watts, const CriticalPower& model);

// A pause: whole seconds at 0 W before the riding second at index `before`.
struct WPrimeRest {
    std::uint32_t before = 0;
    std::uint32_t secs = 0;

    bool operator==(const WPrimeRest&) const = default;
};

// The balance after each riding second, starting full; the rests (in riding order) recover
// as seconds at 0 W between them.
std::vector<float> w_prime_balance(std::span<const float> watts, const CriticalPower& model,
                                   std::span<const WPrimeRest> rests = {});

// The pauses as rests, from the time stamp of each riding second (in order).
std::vector<WPrimeRest> w_prime_rests_of(
    std::span<const std::chrono::system_clock::time_point> second_at,
    std::span<const RidePause> pauses);

// The balance as a share of W′ to show: 0 to 100 %.
float w_prime_percent(float balance, float w_prime_joules);

// Riding seconds in a row in which W′ only fell, and what they took out of it.
struct WPrimeMatch {
    std::uint32_t start_secs = 0;  // riding time of the effort's first second
    std::uint32_t secs = 0;
    float joules = 0;

    bool operator==(const WPrimeMatch&) const = default;
};

struct WPrimeSummary {
    float lowest_joules = 0;
    std::uint32_t lowest_at_secs = 0;  // riding time at the end of that second
    std::vector<WPrimeMatch> matches;

    bool operator==(const WPrimeSummary&) const = default;
};

// The lowest point of a balance line (one value per riding second, starting from a full
// `w_prime_joules`) and the efforts that took 2 kJ or more before it began to recover.
WPrimeSummary summarise_w_prime(std::span<const float> balance, float w_prime_joules);

}  // namespace pelmora::core
