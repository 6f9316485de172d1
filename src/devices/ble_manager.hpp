// The device manager: owns every Bluetooth LE operation, on its own thread "pelmora-ble".
// The UI talks to it only through the command and event channels.
#pragma once

#include "devices/ble_messages.hpp"

namespace pelmora::devices {

class BleManager {
public:
    // Starts the thread "pelmora-ble" and returns at once. The thread is never joined; it
    // ends with the process. Returns an error text when the thread cannot be started.
    static std::optional<std::string> spawn(CommandReceiver commands, EventSender events);
};

}  // namespace pelmora::devices
