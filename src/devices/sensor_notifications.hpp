// What every sensor link does alike: find, connect and discover the peripheral and subscribe
// its measurement, then read the measurement's notifications into events until the link ends.
// Nothing is ever written to a sensor. Device thread only.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace pelmora::devices {

// Turns one notification into the events it makes, if any; it may keep what it needs from one
// notification to the next (a crank's last revolution count).
using NotificationReader = std::function<void(const central::Notification&, EventSender&)>;

// The first failure's text, or the connected peripheral with `measurement` subscribed.
Task<central::Result<central::PeripheralPtr>> connect_sensor(central::Adapter& adapter,
                                                             const std::string& id,
                                                             std::uint16_t measurement);

// Reads the peripheral's notifications until its stream ends; "{what} notification stream
// failed" when it has none.
Task<void> listen_notifications(central::PeripheralPtr peripheral, EventSender events,
                                std::string what, NotificationReader read);

// Connects the sensor and starts reading its notifications beside the caller.
Task<central::Result<central::PeripheralPtr>> connect_and_listen(
    central::Adapter& adapter, const std::string& id, std::uint16_t measurement, EventSender events,
    std::string what, NotificationReader read);

}  // namespace pelmora::devices
