/*
 * Turns riding samples into the power sent to the trainer. Each sample first updates the target,
 * the meter's state and its window of readings, then the cadence phase, and at most once per
 * riding second the learning step. The watts query changes nothing: it reads the phase, the offset
 * and the time left by the last sample, so samples must keep coming for a return to full power to
 * advance. Only the full phase learns or applies the offset.
 */
#include "app/ride/erg_adjust.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kSteadyBeforeLearning{10};
constexpr seconds kMeterWindow{10};
constexpr seconds kMeterGrace{3};
constexpr double kLearnRate = 0.1;
constexpr double kDeadBandW = 2;
constexpr double kOffsetShareOfTarget = 0.25;
constexpr double kOffsetLimitW = 100;
constexpr double kEaseAfterS = 3;
constexpr int kReturnSteps = 5;
constexpr std::uint16_t kEasedFloorW = 50;

double offset_bound_w(std::uint16_t target_w) {
    return std::min(kOffsetShareOfTarget * target_w, kOffsetLimitW);
}

}  // namespace

void ErgAdjust::sample(const ErgSample& s) {
    now_ = s.at;
    if (target_w_ != s.target_w) {
        target_w_ = s.target_w;
        steady_since_ = s.at;
    }
    if (s.meter_live) {
        // A meter that comes back after a long drop restarts the steady time; a drop within the
        // grace leaves matching on, so the steady time runs on.
        if (!matching_) steady_since_ = std::max(steady_since_, s.at);
        matching_ = true;
        meter_missing_since_.reset();
        meter_.emplace_back(s.at, s.meter_power_w);
    } else if (matching_) {
        if (!meter_missing_since_) meter_missing_since_ = s.at;
        if (s.at - *meter_missing_since_ > kMeterGrace) {
            // Gone for good: the plain target, and a fresh start when it is back.
            matching_ = false;
            offset_w_ = 0;
            meter_.clear();
        }
    }
    while (!meter_.empty() && meter_.front().first <= s.at - kMeterWindow) meter_.pop_front();
    if (comfort_) follow_cadence(s);
    if (s.at >= next_learn_at_) {
        // Due times sit on whole seconds, so late samples don't add up to a drift: a step at 12.3
        // s makes the next due at 13 s.
        next_learn_at_ = std::chrono::duration_cast<milliseconds>(
            std::chrono::floor<seconds>(s.at) + seconds(1));
        learn(s);
    }
}

void ErgAdjust::learn(const ErgSample& s) {
    // While eased or returning the trainer is held below the target, and learning then would push
    // the offset up for a gap made on purpose.
    if (!matching_ || !s.meter_live || phase_ != Phase::Full) return;
    if (s.at - steady_since_ < kSteadyBeforeLearning) return;
    // A whole window of the meter at this target.
    if (meter_.empty() || meter_.front().first > s.at - kMeterWindow + milliseconds(500)) return;
    double sum = 0;
    for (const auto& [at, w] : meter_) sum += w;
    const double average = sum / static_cast<double>(meter_.size());
    const double error = s.target_w - average;
    if (std::abs(error) <= kDeadBandW) return;
    const double limit = offset_bound_w(s.target_w);
    // At a 200 W target and a 190 W average, one step adds 1 W, up to a limit of 50 W.
    offset_w_ = std::clamp(offset_w_ + kLearnRate * error, -limit, limit);
}

void ErgAdjust::follow_cadence(const ErgSample& s) {
    const bool low = s.cadence_known && s.cadence_rpm < kEaseBelowRpm;
    // One sample at or above the threshold, or without a known cadence, starts the count again.
    low_cadence_s_ = low ? low_cadence_s_ + s.span_s : 0.0;
    switch (phase_) {
        case Phase::Full:
        case Phase::Returning:
            // Tested before the return's end, so legs slowing again during the return go back to
            // easing instead of reaching full power.
            if (low_cadence_s_ >= kEaseAfterS) phase_ = Phase::Easing;
            if (phase_ == Phase::Returning && s.at - returning_since_ >= seconds(kReturnSteps)) {
                phase_ = Phase::Full;
                // The meter's average must see the full target before the offset moves again.
                steady_since_ = s.at;
            }
            break;
        case Phase::Easing:
            if (s.cadence_known && s.cadence_rpm > kResumeAboveRpm) {
                phase_ = Phase::Returning;
                returning_since_ = s.at;
            }
            break;
    }
}

std::uint16_t ErgAdjust::watts(std::uint16_t target_w) const {
    // 200 W eases to 100 W and 80 W to the 50 W floor, but 40 W stays 40 W: easing never raises
    // the target.
    const auto eased = static_cast<std::uint16_t>(
        std::min<int>(target_w, std::max<int>(kEasedFloorW, target_w / 2)));
    switch (phase_) {
        case Phase::Easing:
            return eased;
        case Phase::Returning: {
            const auto steps = std::min<std::int64_t>(
                kReturnSteps, std::chrono::floor<seconds>(now_ - returning_since_).count());
            // For 200 W, 2.4 s into the return counts two steps: 100 + 100 × 2 / 5 = 140 W.
            return static_cast<std::uint16_t>(eased + (target_w - eased) * steps / kReturnSteps);
        }
        case Phase::Full:
            break;
    }
    if (!matching_) return target_w;
    // The offset is kept whole for the target it was learnt at, but the trainer only ever gets
    // the share the target now allows: a drop from 300 W to 100 W must not send 175 W.
    const double bound = offset_bound_w(target_w);
    const double offset = std::clamp(offset_w_, -bound, bound);
    return static_cast<std::uint16_t>(std::clamp(std::lround(target_w + offset), 0L, 65535L));
}

}  // namespace pelmora::app
