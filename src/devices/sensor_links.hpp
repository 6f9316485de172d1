// Connecting a power meter (Cycling Power) or a cadence sensor (Cycling Speed and Cadence),
// and the tasks that turn their measurements into PowerMeterData and CadenceData events.
// Nothing is ever written to either. Device thread only.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"
#include "devices/parsers/crank_cadence.hpp"

#include <optional>
#include <string>

namespace pelmora::devices {

// Finds, connects and discovers the device, subscribes its measurement when it has one, then
// starts its notification task. The first failure's text is returned.
Task<central::Result<central::PeripheralPtr>> connect_power_meter(central::Adapter& adapter,
                                                                  const std::string& id,
                                                                  EventSender events);
Task<central::Result<central::PeripheralPtr>> connect_cadence_sensor(central::Adapter& adapter,
                                                                     const std::string& id,
                                                                     EventSender events);

// One notification of a power meter or cadence sensor, read into the event it gives (none
// for other characteristics and for payloads without a usable reading). Pure.
std::optional<event::PowerMeterData> read_power_meter_notification(
    CrankCadenceState& crank, const central::Notification& notification);
std::optional<event::CadenceData> read_cadence_notification(
    CrankCadenceState& crank, const central::Notification& notification);

}  // namespace pelmora::devices
