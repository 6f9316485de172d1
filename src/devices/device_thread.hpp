// Starting the device manager: the one call the rest of the program needs from this module
// besides the messages. It owns every Bluetooth LE operation, on its own thread
// "pelmora-ble"; the UI talks to it only through the command and event channels.
#pragma once

#include "devices/ble_messages.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pelmora::devices {

// Starts the thread with the central backend named by `backend` ("bluez", or "sim" for the
// simulated trainer and strap, "sim:<drops>" with planned drops as sim_outages.hpp reads
// them; anything else warns and uses BlueZ) and returns at once. The
// thread is never joined; it ends with the process. Returns an error text when the thread
// cannot be started.
// `sim_rider` plans the simulated rider's fade (TORVEL_SIM_RIDER).
std::optional<std::string> spawn_device_manager(CommandReceiver commands, EventSender events,
                                                std::string_view backend,
                                                std::string_view sim_rider = {});

}  // namespace pelmora::devices
