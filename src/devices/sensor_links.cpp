/*
 * Turns notifications from power meters and cadence sensors into events. Each connect function
 * gives connect_and_listen a handler that owns a crank state; the handler passes a notification
 * and that state to its reader, and sends an event only if the reader returns one. Cadence comes
 * from differences between samples, so the notifications of a connection must be read in the order
 * they arrived.
 */
#include "devices/sensor_links.hpp"

#include "devices/parsers/csc_measurement.hpp"
#include "devices/parsers/cycling_power_measurement.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "devices/sensor_notifications.hpp"

namespace pelmora::devices {

using central::Failure;
using central::Uuid;

std::optional<event::PowerMeterData> read_power_meter_notification(
    CrankCadenceState& crank, const central::Notification& notification) {
    // Checked before parsing, since the bytes of another characteristic would be misread under
    // this layout and could upset the crank state.
    if (notification.uuid != Uuid::from_u16(gatt::kCyclingPowerMeasurement)) return std::nullopt;
    const auto data = parse_cycling_power(notification.value);
    if (!data) return std::nullopt;
    event::PowerMeterData out;
    // The test is for presence, not value, so a reading of 0 W is still reported.
    if (data->power_w) out.power_w = static_cast<float>(*data->power_w);
    // The first crank sample only sets the baseline and leaves cadence empty, so that event can
    // carry power alone. A notification without crank data leaves the state untouched.
    if (data->crank) out.cadence_rpm = update_crank_cadence(crank, *data->crank);
    if (!out.power_w && !out.cadence_rpm) return std::nullopt;
    return out;
}

std::optional<event::CadenceData> read_cadence_notification(
    CrankCadenceState& crank, const central::Notification& notification) {
    if (notification.uuid != Uuid::from_u16(gatt::kCscMeasurement)) return std::nullopt;
    const auto sample = parse_csc_measurement(notification.value);
    if (!sample) return std::nullopt;
    // Empty until two samples have given a plausible cadence; after that, a repeated sample yields
    // the last valid value again.
    const auto cadence = update_crank_cadence(crank, *sample);
    if (!cadence) return std::nullopt;
    return event::CadenceData{*cadence};
}

Task<central::Result<central::PeripheralPtr>> connect_power_meter(central::Adapter& adapter,
                                                                  const std::string& id,
                                                                  EventSender events) {
    // The crank state starts empty inside the handler, so a new connection is not measured against
    // counters from an earlier one. The lambda is mutable because each crank sample updates that
    // state.
    return connect_and_listen(
        adapter, id, gatt::kCyclingPowerMeasurement, std::move(events), "Power meter",
        [crank = CrankCadenceState{}](const central::Notification& n, EventSender& out) mutable {
            if (auto data = read_power_meter_notification(crank, n)) out.send(*data);
        });
}

Task<central::Result<central::PeripheralPtr>> connect_cadence_sensor(central::Adapter& adapter,
                                                                     const std::string& id,
                                                                     EventSender events) {
    return connect_and_listen(
        adapter, id, gatt::kCscMeasurement, std::move(events), "Cadence sensor",
        [crank = CrankCadenceState{}](const central::Notification& n, EventSender& out) mutable {
            if (auto data = read_cadence_notification(crank, n)) out.send(*data);
        });
}

}  // namespace pelmora::devices
