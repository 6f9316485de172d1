// What the trainer is sent in ERG beside the ride's own target, decided from the riding
// samples. Two rules:
// - Power match: while a power meter is live, the trainer gets `target + offset`, and a
//   slow loop learns the offset so that the meter (not the trainer) reads the target. Once
//   per second, when the target has held for 10 s and the meter's 10-s average is more than
//   2 W off, `offset += 0.1 × (target − average)`, kept within ±25 % of the target and
//   ±100 W. The offset outlives target changes and meter drops of up to 3 s; after a longer
//   drop the trainer gets the plain target and the offset starts again from 0. What is sent
//   stays within those bounds of the target now, however large the offset kept.
// - Comfort: cadence under 40 rpm for 3 s eases the trainer to half the target (at least
//   50 W) so that a tired rider can spin up again; above 60 rpm the full target comes back
//   in five equal steps, one per second.
// The ride's target (shown, coached, recorded) stays the ride's own. Pure; main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace pelmora::app {

inline constexpr float kEaseBelowRpm = 40;
inline constexpr float kResumeAboveRpm = 60;

struct ErgSample {
    std::chrono::milliseconds at{0};  // riding time of the sample
    double span_s = 0.25;             // riding time it stands for
    std::uint16_t target_w = 0;       // the ride's target now
    bool meter_live = false;
    float meter_power_w = 0;
    bool cadence_known = false;  // some device reports the cadence
    float cadence_rpm = 0;
};

class ErgAdjust {
  public:
    // `comfort` off: a ramp test, which ends when the rider can no longer turn the pedals.
    explicit ErgAdjust(bool comfort = true) : comfort_(comfort) {}

    void sample(const ErgSample& s);
    // What the trainer is to hold for the ride's `target_w`.
    std::uint16_t watts(std::uint16_t target_w) const;

    // Matching now: a live meter, and the trainer on its full target (not eased off).
    bool power_match() const { return matching_ && phase_ == Phase::Full; }
    bool easing() const { return phase_ == Phase::Easing; }
    double offset_w() const { return offset_w_; }

  private:
    enum class Phase { Full, Easing, Returning };
    void learn(const ErgSample& s);
    void follow_cadence(const ErgSample& s);

    bool comfort_;
    std::chrono::milliseconds now_{0};
    // Power match.
    bool matching_ = false;
    double offset_w_ = 0;
    std::optional<std::uint16_t> target_w_;
    std::chrono::milliseconds steady_since_{0};
    std::optional<std::chrono::milliseconds> meter_missing_since_;
    std::deque<std::pair<std::chrono::milliseconds, float>> meter_;
    std::chrono::milliseconds next_learn_at_{std::chrono::seconds(1)};
    // Comfort.
    Phase phase_ = Phase::Full;
    double low_cadence_s_ = 0;
    std::chrono::milliseconds returning_since_{0};
};

}  // namespace pelmora::app
