/*
 * Derives cadence from the difference between two successive crank samples, with the caller's
 * state carrying the earlier sample and the last plausible result from call to call.
 */
#include "devices/parsers/crank_cadence.hpp"

namespace pelmora::devices {

std::optional<float> update_crank_cadence(CrankCadenceState& state, CrankSample sample) {
    const std::optional<CrankSample> previous = state.previous;
    // Stored before any check, so even a sample whose cadence is rejected becomes the baseline for
    // the next.
    state.previous = sample;
    if (!previous) return std::nullopt;

    if (sample.revolutions != previous->revolutions && sample.event_time != previous->event_time) {
        // Unsigned 16-bit subtraction handles the counters' wrap-around.
        const auto revs = static_cast<std::uint16_t>(sample.revolutions - previous->revolutions);
        // From 65000 to 488 is 1024 ticks, one second, so one revolution gives 60 rpm. The check
        // above rules out zero ticks.
        const auto ticks = static_cast<std::uint16_t>(sample.event_time - previous->event_time);
        const float cadence =
            static_cast<float>(revs) / (static_cast<float>(ticks) / 1024.0f) * 60.0f;
        if (cadence > 0.0f && cadence <= 250.0f) {
            state.last_valid_rpm = cadence;
            return cadence;
        }
    }
    return state.last_valid_rpm;
}

}  // namespace pelmora::devices
