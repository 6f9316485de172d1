// The device manager: owns every Bluetooth LE operation, on the device thread (see
// device_thread.hpp). The UI talks to it only through the command and event channels.
#pragma once

#include "core/clock.hpp"
#include "devices/ble_messages.hpp"
#include "devices/central/asio.hpp"
#include "devices/central/central.hpp"
#include "devices/manager_clock.hpp"

#include <memory>
#include <optional>
#include <string>

namespace pelmora::devices {

class BleManager {
  public:
    // `clock` paces reconnects and the retries of a failed one; tests pass a clock of their
    // own.
    BleManager(CommandReceiver commands, EventSender events,
               ManagerClockPtr clock = steady_manager_clock())
        : cmd_rx_(std::move(commands)), event_tx_(std::move(events)), clock_(std::move(clock)) {}
    // A clock given only as its time: waits look at it every 50 ms of real time.
    BleManager(CommandReceiver commands, EventSender events, core::MonotonicNow now);

    // The manager's whole life on the current (single-threaded) io_context: adapter lookup,
    // then commands and central events until the event stream ends or the adapter is
    // unusable. Tests run it on an injected central.
    static Task<void> run(BleManager manager, std::shared_ptr<central::Central> central);

  private:
    friend class RunningManager;
    CommandReceiver cmd_rx_;
    EventSender event_tx_;
    ManagerClockPtr clock_;
};

}  // namespace pelmora::devices
