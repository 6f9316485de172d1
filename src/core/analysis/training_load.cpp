/*
 * Gives each day a zeroed entry, adds each ride's stress to its day, then runs two exponential
 * averages forward through the days in order.
 */
#include "core/analysis/training_load.hpp"

namespace pelmora::core {

std::vector<DayLoad> training_load(std::span<const DatedStress> rides, std::chrono::sys_days first,
                                   std::chrono::sys_days last) {
    std::vector<DayLoad> days;
    if (last < first) return days;
    const auto count = static_cast<std::size_t>((last - first).count() + 1);
    days.resize(count);
    for (std::size_t i = 0; i < count; ++i) days[i].day = first + std::chrono::days(i);
    for (const DatedStress& r : rides) {
        if (r.day < first || r.day > last) continue;
        days[static_cast<std::size_t>((r.day - first).count())].stress += r.stress;
    }
    float fitness = 0;
    float fatigue = 0;
    for (DayLoad& d : days) {
        // Form is taken before today's stress goes in: from zero, a day of 84 gets form 0, fitness
        // 84 / 42 = 2 and fatigue 84 / 7 = 12.
        d.form = fitness - fatigue;
        fitness += (d.stress - fitness) / kFitnessDays;
        fatigue += (d.stress - fatigue) / kFatigueDays;
        d.fitness = fitness;
        d.fatigue = fatigue;
    }
    return days;
}

}  // namespace pelmora::core
