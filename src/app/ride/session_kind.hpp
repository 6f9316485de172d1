// What kind of ride a session is, with what drives it: a free ride with the rider's own ERG
// target or road grade, a workout, or a heart-rate zone. Plain values; main thread.
#pragma once

#include "app/ride/free_ride_control.hpp"
#include "core/workout.hpp"

#include <cstdint>
#include <variant>

namespace pelmora::app {

struct FreeRide {
    FreeRideMode mode = FreeRideMode::Erg;
    // The value of each mode as the ride screen's card shows it.
    std::uint16_t erg_target_w = 0;
    float grade_percent = 0;
};

struct WorkoutRide {
    core::Workout workout;
};

struct ZoneRide {
    std::uint8_t zone = 1;  // 1 to 5
};

using SessionKind = std::variant<FreeRide, WorkoutRide, ZoneRide>;

}  // namespace pelmora::app
