// org.bluez.Device1 of one device object: connect and disconnect. Its properties arrive
// through the ObjectManager. Device thread only.
#pragma once

#include "devices/central/bluez/dbus_connection.hpp"

#include <string>

namespace pelmora::devices::central::bluez {

class Device1 {
  public:
    Device1(std::shared_ptr<DbusConnection> bus, std::string path);
    ~Device1();

    Task<Done> connect();
    Task<Done> disconnect();

  private:
    std::shared_ptr<DbusConnection> bus_;
    std::string path_;
    std::unique_ptr<sdbus::IProxy> proxy_;
};

}  // namespace pelmora::devices::central::bluez
