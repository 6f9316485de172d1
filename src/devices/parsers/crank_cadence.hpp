// Cadence from cumulative crank revolutions, shared by the Cycling Power and CSC
// measurements of one trainer connection. Pure state machine; one owner, any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace pelmora::devices {

struct CrankSample {
    std::uint16_t revolutions = 0;  // cumulative, wraps at 65536
    std::uint16_t event_time = 0;   // last crank event, 1/1024 s, wraps at 65536

    bool operator==(const CrankSample&) const = default;
};

struct CrankCadenceState {
    std::optional<CrankSample> previous;
    std::optional<float> last_valid_rpm;
};

// Feeds one sample; returns the new cadence, else the last valid one (a rider who stops
// pedalling keeps the last cadence; 0 is never produced), else nothing.
std::optional<float> update_crank_cadence(CrankCadenceState& state, CrankSample sample);

}  // namespace pelmora::devices
