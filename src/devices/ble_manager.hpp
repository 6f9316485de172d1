// The device manager: owns every Bluetooth LE operation, on the device thread (see
// device_thread.hpp). The UI talks to it only through the command and event channels.
#pragma once

#include "core/clock.hpp"
#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"

#include <memory>
#include <optional>
#include <string>

namespace pelmora::devices {

class BleManager {
  public:
    // `now` paces the retries of a failed reconnect; tests pass a clock of their own.
    BleManager(CommandReceiver commands, EventSender events,
               core::MonotonicNow now = core::system_monotonic_now())
        : cmd_rx_(std::move(commands)), event_tx_(std::move(events)), now_(std::move(now)) {}

    // The manager's whole life on the current (single-threaded) io_context: adapter lookup,
    // then commands and central events until the event stream ends or the adapter is
    // unusable. Tests run it on an injected central.
    static Task<void> run(BleManager manager, std::shared_ptr<central::Central> central);

  private:
    friend class ManagerSession;
    CommandReceiver cmd_rx_;
    EventSender event_tx_;
    core::MonotonicNow now_;
};

}  // namespace pelmora::devices
