// org.bluez.Adapter1 of one adapter object: the discovery filter and discovery itself.
// Device thread only.
#pragma once

#include "devices/central/bluez/dbus_connection.hpp"

#include <string>
#include <vector>

namespace pelmora::devices::central::bluez {

class Adapter1 {
  public:
    Adapter1(std::shared_ptr<DbusConnection> bus, std::string path);
    ~Adapter1();

    const std::string& path() const { return path_; }
    // Service UUIDs (text form) and the transport, e.g. "le".
    Task<Done> set_discovery_filter(std::vector<std::string> uuids, std::string transport);
    Task<Done> start_discovery();
    Task<Done> stop_discovery();

  private:
    std::shared_ptr<DbusConnection> bus_;
    std::string path_;
    std::unique_ptr<sdbus::IProxy> proxy_;
};

}  // namespace pelmora::devices::central::bluez
