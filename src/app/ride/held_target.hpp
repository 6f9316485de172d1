// The one place that decides the power the trainer is asked to hold: what the ride asks,
// brought within the trainer's Supported Power Range. The dashboard, the coach, the companion
// and the ride file all use the result, so none of them shows a target the trainer cannot
// reach. Pure; any thread.
#pragma once

#include "app/ride/readings.hpp"

#include <cstdint>

namespace pelmora::app {

struct HeldTarget {
    std::uint16_t watts = 0;  // what the trainer holds
    bool limited = false;     // the ride asked for more (or less) than the trainer can hold

    bool operator==(const HeldTarget&) const = default;
};

HeldTarget held_target(std::uint16_t asked_w, const TrainerAbility& trainer);

}  // namespace pelmora::app
