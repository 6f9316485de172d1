// Finding a peripheral and its characteristics, and the optional subscriptions, shared by
// the trainer and heart-rate links. Device thread only.
#pragma once

#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"

#include <string>

namespace pelmora::devices {

// The known peripheral with exactly this id, or "Device {id} not found — try scanning again".
Task<central::Result<central::PeripheralPtr>> find_peripheral(central::Adapter& adapter,
                                                              const std::string& id);

// From the last service discovery, or "Characteristic {uuid} not found".
central::Result<central::Characteristic> find_characteristic(const central::Peripheral& peripheral,
                                                             const central::Uuid& uuid);

// Every subscription is optional: a missing characteristic succeeds without doing anything;
// a failed one gives "Subscribe {uuid}: {error}".
Task<central::Done> subscribe_characteristic(central::Peripheral& peripheral,
                                             const central::Uuid& uuid);

}  // namespace pelmora::devices
