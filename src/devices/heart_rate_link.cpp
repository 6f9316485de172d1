/*
 * Both the connect and the listen entry point hand the same callback to the shared sensor helpers,
 * so a measurement is decoded in one place whichever way listening began.
 */
#include "devices/heart_rate_link.hpp"

#include "devices/parsers/gatt_ids.hpp"
#include "devices/parsers/heart_rate_measurement.hpp"
#include "devices/sensor_notifications.hpp"

namespace pelmora::devices {
namespace {

void read_heart_rate(const central::Notification& notification, EventSender& events) {
    // Other characteristics are dropped first; their bytes would otherwise be read as a heart
    // rate.
    if (notification.uuid != central::Uuid::from_u16(gatt::kHeartRateMeasurement)) return;
    // A payload the parser gives no value for sends no event.
    if (auto bpm = parse_heart_rate(notification.value)) events.send(event::HeartRateReading{*bpm});
}

}  // namespace

Task<central::Result<central::PeripheralPtr>> connect_heart_rate(central::Adapter& adapter,
                                                                 const std::string& id,
                                                                 EventSender events) {
    return connect_and_listen(adapter, id, gatt::kHeartRateMeasurement, std::move(events), "HR",
                              read_heart_rate);
}

Task<void> listen_hr_notifications(central::PeripheralPtr peripheral, EventSender events) {
    return listen_notifications(std::move(peripheral), std::move(events), "HR", read_heart_rate);
}

}  // namespace pelmora::devices
