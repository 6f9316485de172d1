/*
 * Folds a trainer's separate notifications into one running set of readings. Each characteristic
 * updates just the fields it carries, and the event is a snapshot of the whole set, so values from
 * earlier notifications are repeated: 210 W arriving after a cadence of 88 gives an event with
 * both.
 */
#include "devices/trainer_metrics.hpp"

#include "devices/parsers/csc_measurement.hpp"
#include "devices/parsers/cycling_power_measurement.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "devices/parsers/indoor_bike_data.hpp"

namespace pelmora::devices {

namespace {

event::TrainerData snapshot(const TrainerMetrics& m) {
    return {m.power_w, m.cadence_rpm, m.speed_kmh, m.distance_m, m.has_cadence};
}

}  // namespace

std::optional<event::TrainerData> merge_trainer_notification(TrainerReadings& readings,
                                                             const central::Notification& n) {
    auto& m = readings.metrics;
    if (n.uuid == central::Uuid::from_u16(gatt::kIndoorBikeData)) {
        const IndoorBikeData data = parse_indoor_bike(n.value);
        if (data.speed_kmh) m.speed_kmh = *data.speed_kmh;
        if (data.cadence_rpm) {
            m.cadence_rpm = static_cast<float>(*data.cadence_rpm);
            m.has_cadence = true;
        }
        if (data.distance_m) m.distance_m = static_cast<float>(*data.distance_m);
        if (data.power_w) m.power_w = static_cast<float>(*data.power_w);
        // A record equal to a default one carried no field, so nothing was changed above and no
        // event is due.
        if (data == IndoorBikeData{}) return std::nullopt;
        return snapshot(m);
    }
    if (n.uuid == central::Uuid::from_u16(gatt::kCyclingPowerMeasurement)) {
        const auto data = parse_cycling_power(n.value);
        if (!data) return std::nullopt;
        if (data->power_w) m.power_w = static_cast<float>(*data->power_w);
        std::optional<float> cadence;
        // The crank state is handed over even if no cadence results, since a cadence comes from
        // the change between two crank readings.
        if (data->crank) cadence = update_crank_cadence(readings.crank, *data->crank);
        if (cadence) {
            m.cadence_rpm = *cadence;
            m.has_cadence = true;
        }
        // Tests presence, not value: a power of 0 W is a reading and is sent.
        if (!data->power_w && !cadence) return std::nullopt;
        return snapshot(m);
    }
    if (n.uuid == central::Uuid::from_u16(gatt::kCscMeasurement)) {
        const auto crank = parse_csc_measurement(n.value);
        if (!crank) return std::nullopt;
        const auto cadence = update_crank_cadence(readings.crank, *crank);
        // Without a new cadence the earlier one stays in place and no event repeats it.
        if (!cadence) return std::nullopt;
        m.cadence_rpm = *cadence;
        m.has_cadence = true;
        return snapshot(m);
    }
    return std::nullopt;
}

}  // namespace pelmora::devices
