#include "devices/heart_rate_link.hpp"

#include "devices/parsers/gatt_ids.hpp"
#include "devices/parsers/heart_rate_measurement.hpp"
#include "devices/peripheral_lookup.hpp"

namespace pelmora::devices {

using central::Failure;
using central::Uuid;

Task<central::Result<central::PeripheralPtr>> connect_heart_rate(central::Adapter& adapter,
                                                                 const std::string& id,
                                                                 EventSender events) {
    auto found = co_await find_peripheral(adapter, id);
    if (!found) co_return Failure{found.error()};
    central::PeripheralPtr peripheral = *found;

    if (auto r = co_await peripheral->connect(); !r) co_return Failure{r.error()};
    if (auto r = co_await peripheral->discover_services(); !r) co_return Failure{r.error()};
    auto subscribed =
        co_await subscribe_characteristic(*peripheral, Uuid::from_u16(gatt::kHeartRateMeasurement));
    if (!subscribed) co_return Failure{subscribed.error()};

    asio::co_spawn(co_await asio::this_coro::executor,
                   listen_hr_notifications(peripheral, std::move(events)), asio::detached);
    co_return peripheral;
}

Task<void> listen_hr_notifications(central::PeripheralPtr peripheral, EventSender events) {
    auto stream = co_await peripheral->notifications();
    if (!stream) {
        events.send(event::Error{"HR notification stream failed"});
        co_return;
    }
    const Uuid measurement = Uuid::from_u16(gatt::kHeartRateMeasurement);
    while (auto notification = co_await (*stream)->pop()) {
        if (notification->uuid != measurement) continue;
        if (auto bpm = parse_heart_rate(notification->value))
            events.send(event::HeartRateReading{*bpm});
    }
}

}  // namespace pelmora::devices
