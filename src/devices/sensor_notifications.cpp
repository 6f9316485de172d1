/*
 * Takes a sensor from an id to a running flow of events. Connecting is a chain of awaited steps in
 * which the first failure ends the chain with its error. Once the measurement is subscribed, a
 * detached task takes over the notifications and passes them one by one to the caller's reader,
 * which decides what is sent.
 */
#include "devices/sensor_notifications.hpp"

#include "devices/peripheral_lookup.hpp"

namespace pelmora::devices {

using central::Failure;
using central::Uuid;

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

// Everything is taken by value: the task outlives the coroutine that spawned it, so references to
// that coroutine's arguments would dangle.
Task<void> listen_notifications(central::PeripheralPtr peripheral, EventSender events,
                                std::string what, NotificationReader read) {
    auto stream = co_await peripheral->notifications();
    if (!stream) {
        events.send(event::Error{what + " notification stream failed"});
        co_return;
    }
    while (auto notification = co_await (*stream)->pop()) read(*notification, events);
}

Task<central::Result<central::PeripheralPtr>> connect_and_listen(
    central::Adapter& adapter, const std::string& id, std::uint16_t measurement, EventSender events,
    std::string what, NotificationReader read) {
    auto connected = co_await connect_sensor(adapter, id, measurement);
    if (connected) {
        // The task gets its own copy of the peripheral pointer, as `connected` is still returned
        // below. After a failure no task is started.
        asio::co_spawn(
            co_await asio::this_coro::executor,
            listen_notifications(*connected, std::move(events), std::move(what), std::move(read)),
            asio::detached);
    }
    co_return connected;
}

}  // namespace pelmora::devices
