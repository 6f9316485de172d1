// org.bluez.GattCharacteristic1 of one characteristic object: notifications on, reads, and
// writes with response. Values arrive through the ObjectManager's PropertiesChanged stream.
// Device thread only.
#pragma once

#include "devices/central/bluez/dbus_connection.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::devices::central::bluez {

class GattCharacteristic1 {
  public:
    GattCharacteristic1(std::shared_ptr<DbusConnection> bus, std::string path);
    ~GattCharacteristic1();

    Task<Done> start_notify();
    Task<Done> stop_notify();
    // WriteValue with {"type": "request"}: the peripheral acknowledges the write.
    Task<Done> write_value(std::vector<std::uint8_t> bytes);
    // ReadValue with no options.
    Task<Result<std::vector<std::uint8_t>>> read_value();

  private:
    std::shared_ptr<DbusConnection> bus_;
    std::string path_;
    std::unique_ptr<sdbus::IProxy> proxy_;
};

}  // namespace pelmora::devices::central::bluez
