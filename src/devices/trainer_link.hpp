// Connecting a smart trainer, writing Fitness Machine Control Point messages to it, and the
// task that turns its notifications into TrainerData events. Device thread only.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmora::devices {

// Called by the notification task when the trainer says that we lost control of it.
using ControlLostHandler = std::function<void()>;

struct TrainerSetup {
    // Start or Resume after Request Control; a paused ride's trainer comes back stopped.
    bool start = true;
    ControlLostHandler on_control_lost;
};

// Finds, connects and discovers the trainer, subscribes what it has, requests control and
// starts it, then starts its notification task. A device without a Fitness Machine control
// point fails with "Characteristic {uuid} not found". The first failure's
// text is returned; a link already made is left as it is.
Task<central::Result<central::PeripheralPtr>> connect_trainer(central::Adapter& adapter,
                                                              const std::string& id,
                                                              EventSender events,
                                                              TrainerSetup setup = {});

// One write with response to the control point; its indication is not awaited.
Task<central::Done> write_control_point(central::Peripheral& peripheral,
                                        std::vector<std::uint8_t> bytes);

// Writes, one after another, until the first failure, whose text is returned.
Task<central::Done> write_control_points(central::Peripheral& peripheral,
                                         std::vector<std::vector<std::uint8_t>> messages);

// Whether the trainer has a control point, and the ranges it reports; a range that cannot be
// read or parsed is left out.
Task<TrainerCapabilities> read_trainer_capabilities(central::Peripheral& peripheral);

// The notification task; runs until the peripheral's notification stream ends.
Task<void> listen_trainer_notifications(central::PeripheralPtr peripheral, EventSender events,
                                        ControlLostHandler on_control_lost = {});

}  // namespace pelmora::devices
