// Connecting a heart-rate monitor and the task that turns its Heart Rate Measurement
// notifications into HeartRateReading events. Nothing is ever written to a monitor.
// Device thread only.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"

#include <string>

namespace pelmora::devices {

// Finds, connects and discovers the monitor, subscribes Heart Rate Measurement when it has
// one, then starts its notification task. The first failure's text is returned.
Task<central::Result<central::PeripheralPtr>> connect_heart_rate(central::Adapter& adapter,
                                                                 const std::string& id,
                                                                 EventSender events);

// The notification task; runs until the peripheral's notification stream ends.
Task<void> listen_hr_notifications(central::PeripheralPtr peripheral, EventSender events);

}  // namespace pelmora::devices
