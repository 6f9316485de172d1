// What kind of ride a session is, with what drives it: a free ride with the rider's own ERG
// target or road grade, a workout, a heart-rate zone, or a route. Plain values; main thread.
#pragma once

#include "app/ride/free_ride_control.hpp"
#include "core/route/course.hpp"
#include "core/workout.hpp"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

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

// A road to follow: the trainer gets its grade at the rider's position (× the difficulty),
// and the rider's own watts move them along it through the speed model.
struct RouteRide {
    std::shared_ptr<const core::Course> course;
    int difficulty_pct = 100;  // 0–100: scales only what the trainer is sent
    double mass_kg = 83;       // rider and bike
    // The fastest earlier ride of this route by the same rider, as 100-m splits of its first
    // lap; empty on a first ride. Every lap is raced against it.
    std::vector<float> ghost = {};
};

inline constexpr int kDefaultDifficultyPct = 100;

using SessionKind = std::variant<FreeRide, WorkoutRide, ZoneRide, RouteRide>;

}  // namespace pelmora::app
