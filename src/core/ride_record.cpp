/*
 * Folds a session's running sums, counts and maxima into one finished summary. `start` gives a
 * zeroed accumulator; `into_record` consumes a filled one, dividing each sum by its own sample
 * count and narrowing the results to the record's small integer types. Power, cadence and energy
 * go through one saturating rounding helper, while heart rate stays in integer arithmetic.
 */
#include "core/ride_record.hpp"

#include "core/uuid.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace pelmora::core {

namespace {

// Rounds halves away from zero and saturates into the target type (NaN and negatives give 0),
// so a strange sample can never wrap into a huge figure.
template <class T>
T round_saturating(double value) {
    const double rounded = std::round(value);
    // Negated on purpose: NaN fails every ordering test, so it lands here too.
    if (!(rounded > 0.0)) return 0;
    // Tested before the cast, because converting an out-of-range double to an integer is
    // undefined; for uint16_t, 70000.0 becomes 65535.
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(rounded);
}

}  // namespace

RideSessionStats RideSessionStats::start(std::string title, RideKind kind,
                                         LocalDateTime started_at) {
    RideSessionStats stats;
    stats.title = std::move(title);
    stats.kind = kind;
    stats.started_at = started_at;
    return stats;
}

const char* ride_kind_name(RideKind kind) {
    return kind == RideKind::Workout ? "Workout" : "FreeRide";
}

RideRecord into_record(RideSessionStats stats, std::string profile_id, std::string profile_name,
                       std::uint8_t avatar_id, std::uint64_t duration_secs, float distance_m,
                       float elevation_m) {
    // `ride_file` is not set in this function and stays empty in the returned record.
    RideRecord record;
    record.id = new_uuid_v4();
    record.profile_id = std::move(profile_id);
    record.profile_name = std::move(profile_name);
    record.profile_avatar_id = avatar_id;
    record.started_at = stats.started_at;
    record.title = std::move(stats.title);
    record.kind = stats.kind;
    record.duration_secs = duration_secs;
    record.distance_km = distance_m / 1000.0f;
    record.elevation_m = elevation_m;
    // Without samples the mean is 0 rather than 0/0. A sum of 602 over 4 samples is 150.5 and is
    // stored as 151.
    record.avg_power_w = stats.power_samples == 0
                             ? 0
                             : round_saturating<std::uint16_t>(
                                   stats.power_sum / static_cast<double>(stats.power_samples));
    record.max_power_w = round_saturating<std::uint16_t>(stats.max_power_w);
    // Heart rate is truncated, unlike power and cadence.
    if (stats.hr_samples != 0) {
        // Integer division drops the fraction: 599 over 4 samples gives 149.
        const std::uint64_t mean = stats.hr_sum / stats.hr_samples;
        record.avg_hr_bpm =
            static_cast<std::uint16_t>(mean > std::numeric_limits<std::uint16_t>::max()
                                           ? std::numeric_limits<std::uint16_t>::max()
                                           : mean);
    }
    record.max_hr_bpm = stats.max_hr_bpm;
    record.avg_cadence_rpm =
        stats.cadence_samples == 0
            ? 0
            : round_saturating<std::uint16_t>(stats.cadence_sum /
                                              static_cast<double>(stats.cadence_samples));
    record.energy_kj = round_saturating<std::uint32_t>(stats.energy_j / 1000.0);
    // Taken from the joules, not from the rounded `energy_kj`, so the rounding error does not add
    // up: 500000 J gives 500 kJ and 480 kcal.
    record.calories_kcal = round_saturating<std::uint32_t>(stats.energy_j / 1000.0 * 0.96);
    return record;
}

}  // namespace pelmora::core
