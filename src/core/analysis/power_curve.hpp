// Mean-maximal power: for each of a fixed set of durations, the best average power the rider
// held over that many consecutive riding seconds. Pure; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pelmora::core {

// 1 s to 4 h, the durations a power curve is read at.
inline constexpr std::uint32_t kPowerCurveSecs[] = {
    1,   2,   3,   5,   10,   15,   20,   30,   45,   60,   120,   180,  300,
    480, 600, 720, 900, 1200, 1800, 2700, 3600, 5400, 7200, 10800, 14400};

struct CurvePoint {
    std::uint32_t secs = 0;
    float watts = 0;  // the best average over `secs` consecutive seconds

    bool operator==(const CurvePoint&) const = default;
};

// One watt value per riding second (pauses already left out). The points of every duration
// the ride lasted, shortest first.
std::vector<CurvePoint> power_curve(std::span<const float> watts);

// The best of each duration over several curves (a rider's best of some weeks).
std::vector<CurvePoint> best_of(std::span<const std::vector<CurvePoint>> curves);

}  // namespace pelmora::core
