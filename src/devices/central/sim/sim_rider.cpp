/*
 * Works out when the planned fade applies, parses that plan, and counts crank revolutions.
 * SimCrank is stepped with elapsed time and cadence, and sample() reports the whole revolutions
 * and the time of the last one in 1/1024 s. Both counters wrap at 16 bits, so a reader must take
 * differences modulo 65536.
 */
#include "devices/central/sim/sim_rider.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace pelmora::devices::central::sim {

std::optional<double> SimRiderPlan::faded_cadence(std::chrono::milliseconds now) const {
    // The start is included and the end is not: "fade@60" applies from 60 s until just before 80
    // s.
    if (!fade_at || now < *fade_at || now >= *fade_at + kFadeLength) return std::nullopt;
    return kFadedCadenceRpm;
}

Result<SimRiderPlan> parse_sim_rider(std::string_view text) {
    if (text.empty()) return SimRiderPlan{};
    constexpr std::string_view kFade = "fade@";
    const auto bad = [&] {
        return Failure{"TORVEL_SIM_RIDER \"" + std::string(text) + "\" is not fade@<seconds>"};
    };
    if (!text.starts_with(kFade)) return bad();
    const std::string_view number = text.substr(kFade.size());
    unsigned seconds = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error != std::errc{} || end != number.data() + number.size() || number.empty())
        return bad();
    return SimRiderPlan{std::chrono::seconds(seconds)};
}

void SimCrank::step(double seconds, double cadence_rpm) {
    time_s_ += seconds;
    if (cadence_rpm <= 0) return;
    const double before = revolutions_;
    revolutions_ += cadence_rpm / 60.0 * seconds;
    if (std::floor(revolutions_) > std::floor(before)) {
        // The last whole revolution happened this long before now.
        const double past = revolutions_ - std::floor(revolutions_);
        // At 90 rpm, one 1 s step from zero gives 1.5 revolutions; the extra half turn took 0.333
        // s, so the event is at 0.667 s, which sample() reports as 683 ticks.
        last_event_s_ = time_s_ - past / (cadence_rpm / 60.0);
    }
}

CrankSample SimCrank::sample() const {
    const auto revolutions =
        static_cast<std::uint16_t>(static_cast<std::uint64_t>(revolutions_) & 0xFFFF);
    const auto ticks = static_cast<std::uint16_t>(
        static_cast<std::uint64_t>(std::lround(last_event_s_ * 1024)) & 0xFFFF);
    return {revolutions, ticks};
}

}  // namespace pelmora::devices::central::sim
