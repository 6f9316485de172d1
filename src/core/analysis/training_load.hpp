// Training load over the days: each calendar day's training stress summed, fitness (CTL, a
// 42-day weighted average), fatigue (ATL, 7 days) and form (yesterday's fitness minus
// yesterday's fatigue). Days without rides count as 0. Pure; any thread.
#pragma once

#include <chrono>
#include <span>
#include <vector>

namespace pelmora::core {

struct DatedStress {
    std::chrono::sys_days day;  // the rider's local calendar day of the ride
    float stress = 0;
};

struct DayLoad {
    std::chrono::sys_days day;
    float stress = 0;   // the day's rides summed
    float fitness = 0;  // CTL after the day
    float fatigue = 0;  // ATL after the day
    float form = 0;     // TSB: the day before's fitness minus its fatigue

    bool operator==(const DayLoad&) const = default;
};

inline constexpr float kFitnessDays = 42;
inline constexpr float kFatigueDays = 7;

// Every day from `first` to `last` (inclusive), starting from no load before `first`; rides
// outside those days are left out.
std::vector<DayLoad> training_load(std::span<const DatedStress> rides, std::chrono::sys_days first,
                                   std::chrono::sys_days last);

}  // namespace pelmora::core
