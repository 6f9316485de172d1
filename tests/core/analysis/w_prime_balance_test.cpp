// W′ balance second by second against the model's definition: spending above CP, the
// recovery `(CP − P) · (W′ − bal) / W′` below it, and the matches a ride burnt.
#include "core/analysis/w_prime_balance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace pelmora::core {
namespace {

constexpr CriticalPower kRider{250.0f, 20000.0f};

std::vector<float> blocks_of_watts(const std::vector<std::pair<int, float>>& blocks) {
    std::vector<float> out;
    for (const auto& [secs, watts] : blocks) out.insert(out.end(), secs, watts);
    return out;
}

TEST(WPrimeBalance, ThreeHundredFiftyWattsEmptiesItInTwoHundredSeconds) {
    // 100 W above CP takes 100 J a second out of 20 000 J.
    const auto balance = w_prime_balance(blocks_of_watts({{201, 350.0f}}), kRider);
    ASSERT_EQ(balance.size(), 201u);
    EXPECT_FLOAT_EQ(balance[0], 19900.0f);
    EXPECT_FLOAT_EQ(balance[198], 100.0f);
    EXPECT_FLOAT_EQ(balance[199], 0.0f);
    // Beyond the model: kept below 0, shown as 0 %.
    EXPECT_FLOAT_EQ(balance[200], -100.0f);
    EXPECT_FLOAT_EQ(w_prime_percent(balance[200], kRider.w_prime_joules), 0.0f);
    EXPECT_FLOAT_EQ(w_prime_percent(balance[99], kRider.w_prime_joules), 50.0f);
}

TEST(WPrimeBalance, RecoveryBelowCriticalPower) {
    struct Case {
        float from;
        float watts;
        float expected;
    };
    // (250 − P) · (20 000 − bal) / 20 000 comes back in one second.
    const std::vector<Case> cases{
        {10000.0f, 150.0f, 10050.0f},  // 100 · 10 000 / 20 000
        {10000.0f, 0.0f, 10125.0f},    // 250 · 10 000 / 20 000
        {0.0f, 50.0f, 200.0f},         // 200 · 20 000 / 20 000
        {20000.0f, 100.0f, 20000.0f},  // full stays full
        {10000.0f, 250.0f, 10000.0f},  // at CP nothing is spent or won
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(w_prime_step(c.from, c.watts, kRider), c.expected)
            << c.from << " J at " << c.watts << " W";
    }
}

TEST(WPrimeBalance, APauseRecoversAsSecondsAtZeroWatts) {
    // 100 s at 350 W leave 10 000 J; each second at 0 W keeps (1 − 250 / 20 000) of the
    // deficit: after 60 s, 20 000 − 10 000 · 0.9875⁶⁰ = 15 298.6 J.
    const auto balance = w_prime_balance(blocks_of_watts({{100, 350.0f}, {60, 0.0f}}), kRider);
    EXPECT_NEAR(balance.back(), 15298.6f, 0.5f);
    EXPECT_NEAR(balance.back(), 20000.0f - 10000.0f * std::pow(0.9875f, 60.0f), 0.5f);
}

TEST(WPrimeBalance, APauseBetweenRidingSecondsRecoversTheSame) {
    // 100 s at 350 W, a 60-s pause found from the seconds' time stamps, then 1 s at 250 W
    // (neither spends nor wins): the same 15 298.6 J as 60 s ridden at 0 W.
    const auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    std::vector<std::chrono::system_clock::time_point> at;
    for (int i = 1; i <= 100; ++i) at.push_back(start + std::chrono::seconds(i));
    at.push_back(start + std::chrono::seconds(161));
    const std::vector<RidePause> pauses{
        {start + std::chrono::seconds(100), start + std::chrono::seconds(160)}};
    const auto rests = w_prime_rests_of(at, pauses);
    ASSERT_EQ(rests, (std::vector<WPrimeRest>{{100, 60}}));
    const auto balance =
        w_prime_balance(blocks_of_watts({{100, 350.0f}, {1, 250.0f}}), kRider, rests);
    ASSERT_EQ(balance.size(), 101u);
    EXPECT_FLOAT_EQ(balance[99], 10000.0f);
    EXPECT_NEAR(balance[100], 15298.6f, 0.5f);
}

TEST(WPrimeBalance, TheLowestPointAndTheMatchesBurnt) {
    // 10 kJ in 100 s at 350 W, 60 s at 100 W (deficit × 0.9925⁶⁰), 1.5 kJ in 15 s at 350 W:
    // too little for a match, 60 s at 100 W, then 4.5 kJ in 30 s at 400 W.
    const auto balance = w_prime_balance(
        blocks_of_watts({{100, 350.0f}, {60, 100.0f}, {15, 350.0f}, {60, 100.0f}, {30, 400.0f}}),
        kRider);
    const WPrimeSummary summary = summarise_w_prime(balance, kRider.w_prime_joules);
    EXPECT_FLOAT_EQ(summary.lowest_joules, 10000.0f);
    EXPECT_EQ(summary.lowest_at_secs, 100u);
    ASSERT_EQ(summary.matches.size(), 2u);
    EXPECT_EQ(summary.matches[0].start_secs, 0u);
    EXPECT_EQ(summary.matches[0].secs, 100u);
    EXPECT_NEAR(summary.matches[0].joules, 10000.0f, 0.5f);
    EXPECT_EQ(summary.matches[1].start_secs, 235u);
    EXPECT_EQ(summary.matches[1].secs, 30u);
    EXPECT_NEAR(summary.matches[1].joules, 4500.0f, 0.5f);
    EXPECT_NEAR(balance.back(), 10493.2f, 0.5f);
}

TEST(WPrimeBalance, ARideBelowCriticalPowerBurnsNothing) {
    const auto balance = w_prime_balance(blocks_of_watts({{600, 200.0f}}), kRider);
    const WPrimeSummary summary = summarise_w_prime(balance, kRider.w_prime_joules);
    EXPECT_FLOAT_EQ(summary.lowest_joules, 20000.0f);
    EXPECT_EQ(summary.lowest_at_secs, 0u);
    EXPECT_TRUE(summary.matches.empty());
}

}  // namespace
}  // namespace pelmora::core
