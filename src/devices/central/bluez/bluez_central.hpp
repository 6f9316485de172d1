// The BlueZ backend over D-Bus (system bus, or DBUS_SYSTEM_BUS_ADDRESS). Device thread only.
#pragma once

#include "devices/central/central.hpp"

#include <memory>

namespace pelmora::devices::central::bluez {

std::shared_ptr<Central> make_bluez_central(asio::any_io_executor executor);

}  // namespace pelmora::devices::central::bluez
