#include "devices/sensor_links.hpp"

#include "devices/parsers/csc_measurement.hpp"
#include "devices/parsers/cycling_power_measurement.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "devices/peripheral_lookup.hpp"

namespace pelmora::devices {

using central::Failure;
using central::Uuid;

namespace {

Task<central::Result<central::PeripheralPtr>> connect_sensor(central::Adapter& adapter,
                                                             const std::string& id,
                                                             std::uint16_t measurement) {
    auto found = co_await find_peripheral(adapter, id);
    if (!found) co_return Failure{found.error()};
    central::PeripheralPtr peripheral = *found;
    if (auto r = co_await peripheral->connect(); !r) co_return Failure{r.error()};
    if (auto r = co_await peripheral->discover_services(); !r) co_return Failure{r.error()};
    auto subscribed = co_await subscribe_characteristic(*peripheral, Uuid::from_u16(measurement));
    if (!subscribed) co_return Failure{subscribed.error()};
    co_return peripheral;
}

Task<void> listen_power_meter(central::PeripheralPtr peripheral, EventSender events) {
    auto stream = co_await peripheral->notifications();
    if (!stream) {
        events.send(event::Error{"Power meter notification stream failed"});
        co_return;
    }
    CrankCadenceState crank;
    while (auto notification = co_await (*stream)->pop()) {
        if (auto data = read_power_meter_notification(crank, *notification)) events.send(*data);
    }
}

Task<void> listen_cadence_sensor(central::PeripheralPtr peripheral, EventSender events) {
    auto stream = co_await peripheral->notifications();
    if (!stream) {
        events.send(event::Error{"Cadence sensor notification stream failed"});
        co_return;
    }
    CrankCadenceState crank;
    while (auto notification = co_await (*stream)->pop()) {
        if (auto data = read_cadence_notification(crank, *notification)) events.send(*data);
    }
}

}  // namespace

std::optional<event::PowerMeterData> read_power_meter_notification(
    CrankCadenceState& crank, const central::Notification& notification) {
    if (notification.uuid != Uuid::from_u16(gatt::kCyclingPowerMeasurement)) return std::nullopt;
    const auto data = parse_cycling_power(notification.value);
    if (!data) return std::nullopt;
    event::PowerMeterData out;
    if (data->power_w) out.power_w = static_cast<float>(*data->power_w);
    if (data->crank) out.cadence_rpm = update_crank_cadence(crank, *data->crank);
    if (!out.power_w && !out.cadence_rpm) return std::nullopt;
    return out;
}

std::optional<event::CadenceData> read_cadence_notification(
    CrankCadenceState& crank, const central::Notification& notification) {
    if (notification.uuid != Uuid::from_u16(gatt::kCscMeasurement)) return std::nullopt;
    const auto sample = parse_csc_measurement(notification.value);
    if (!sample) return std::nullopt;
    const auto cadence = update_crank_cadence(crank, *sample);
    if (!cadence) return std::nullopt;
    return event::CadenceData{*cadence};
}

Task<central::Result<central::PeripheralPtr>> connect_power_meter(central::Adapter& adapter,
                                                                  const std::string& id,
                                                                  EventSender events) {
    auto connected = co_await connect_sensor(adapter, id, gatt::kCyclingPowerMeasurement);
    if (connected) {
        asio::co_spawn(co_await asio::this_coro::executor,
                       listen_power_meter(*connected, std::move(events)), asio::detached);
    }
    co_return connected;
}

Task<central::Result<central::PeripheralPtr>> connect_cadence_sensor(central::Adapter& adapter,
                                                                     const std::string& id,
                                                                     EventSender events) {
    auto connected = co_await connect_sensor(adapter, id, gatt::kCscMeasurement);
    if (connected) {
        asio::co_spawn(co_await asio::this_coro::executor,
                       listen_cadence_sensor(*connected, std::move(events)), asio::detached);
    }
    co_return connected;
}

}  // namespace pelmora::devices
