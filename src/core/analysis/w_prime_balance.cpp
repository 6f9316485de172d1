/*
 * Steps a balance in joules through a ride, then reads the finished line back for its low point
 * and its efforts. Pauses first go through w_prime_rests_of, whose sorted rests feed
 * w_prime_balance; that applies w_prime_step to rest and riding seconds alike. summarise_w_prime
 * needs the same W′ the line started from, since it measures the first drop against it.
 */
#include "core/analysis/w_prime_balance.hpp"

#include <algorithm>

namespace pelmora::core {

float w_prime_step(float balance, float watts, const CriticalPower& model) {
    if (watts >= model.cp_watts) return balance - (watts - model.cp_watts);
    if (model.w_prime_joules <= 0) return balance;
    // Recovery slows as the balance nears full: with CP 250, W′ 20000 and 10000 left, a second at
    // 150 W returns 100 × 10000 / 20000 = 50 J.
    return balance +
           (model.cp_watts - watts) * (model.w_prime_joules - balance) / model.w_prime_joules;
}

std::vector<float> w_prime_balance(std::span<const float> watts, const CriticalPower& model,
                                   std::span<const WPrimeRest> rests) {
    std::vector<float> out;
    out.reserve(watts.size());
    float balance = model.w_prime_joules;
    std::size_t rest = 0;
    for (std::size_t i = 0; i < watts.size(); ++i) {
        // Rests due before second i change the balance but add no output, so the result keeps one
        // value per riding second.
        for (; rest < rests.size() && rests[rest].before <= i; ++rest) {
            for (std::uint32_t k = 0; k < rests[rest].secs; ++k) {
                balance = w_prime_step(balance, 0.0f, model);
            }
        }
        balance = w_prime_step(balance, watts[i], model);
        out.push_back(balance);
    }
    return out;
}

std::vector<WPrimeRest> w_prime_rests_of(
    std::span<const std::chrono::system_clock::time_point> second_at,
    std::span<const RidePause> pauses) {
    std::vector<WPrimeRest> out;
    for (const RidePause& p : pauses) {
        if (p.end <= p.start) continue;
        // A second stamped exactly at the pause's start counts as ridden before it.
        const auto before = std::upper_bound(second_at.begin(), second_at.end(), p.start);
        out.push_back(
            {static_cast<std::uint32_t>(before - second_at.begin()),
             static_cast<std::uint32_t>(
                 std::chrono::duration_cast<std::chrono::seconds>(p.end - p.start).count())});
    }
    // w_prime_balance walks the rests with one forward index, so they must ascend by `before`.
    std::stable_sort(out.begin(), out.end(),
                     [](const WPrimeRest& a, const WPrimeRest& b) { return a.before < b.before; });
    return out;
}

float w_prime_percent(float balance, float w_prime_joules) {
    if (w_prime_joules <= 0) return 0;
    return std::clamp(balance / w_prime_joules * 100.0f, 0.0f, 100.0f);
}

WPrimeSummary summarise_w_prime(std::span<const float> balance, float w_prime_joules) {
    WPrimeSummary out;
    out.lowest_joules = w_prime_joules;
    float before = w_prime_joules;  // the balance before the current second
    float effort_from = w_prime_joules;
    std::uint32_t effort_start = 0;
    bool in_effort = false;
    const auto close_effort = [&](std::uint32_t end, float reached) {
        if (in_effort && effort_from - reached >= kMatchJoules) {
            out.matches.push_back({effort_start, end - effort_start, effort_from - reached});
        }
        in_effort = false;
    };
    for (std::uint32_t i = 0; i < balance.size(); ++i) {
        const float now = balance[i];
        if (now < out.lowest_joules) {
            out.lowest_joules = now;
            out.lowest_at_secs = i + 1;
        }
        if (now < before) {
            if (!in_effort) {
                in_effort = true;
                effort_start = i;
                effort_from = before;
            }
        } else if (now > before) {
            close_effort(i, before);
        }
        before = now;
    }
    // A ride that ends while the balance is falling has no rise to close its last effort.
    close_effort(static_cast<std::uint32_t>(balance.size()), before);
    return out;
}

}  // namespace pelmora::core
