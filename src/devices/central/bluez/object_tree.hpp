// Our copy of the part of BlueZ's object tree we use: adapters, devices, GATT services and
// characteristics, kept up to date from the ObjectManager's updates. Plain data; device
// thread only.
#pragma once

#include "devices/central/bluez/bluez_objects.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::devices::central::bluez {

struct DeviceInfo {
    std::string adapter;
    std::string address;
    std::optional<std::string> name;
    std::vector<std::string> uuids;
    bool connected = false;
    bool services_resolved = false;
};

struct GattEntry {
    std::string path;
    std::string uuid;
    std::string service_uuid;
};

class ObjectTree {
  public:
    void apply(const ObjectUpdate& update);
    void remove(const std::string& path, const std::vector<std::string>& interfaces);
    void clear();

    std::vector<std::string> adapters() const;  // object paths, sorted
    const DeviceInfo* device(const std::string& path) const;
    std::vector<std::string> devices_of(const std::string& adapter) const;
    std::optional<std::string> device_path(const std::string& adapter,
                                           const std::string& address) const;
    // The device's characteristics, in object path order.
    std::vector<GattEntry> characteristics(const std::string& device) const;
    // The device a characteristic belongs to, and the characteristic's UUID.
    std::optional<std::pair<std::string, std::string>> characteristic_owner(
        const std::string& path) const;

  private:
    struct Service {
        std::string uuid;
        std::string device;
    };
    struct Characteristic {
        std::string uuid;
        std::string service;
    };
    std::map<std::string, std::string> adapters_;  // path -> address
    std::map<std::string, DeviceInfo> devices_;
    std::map<std::string, Service> services_;
    std::map<std::string, Characteristic> characteristics_;
};

}  // namespace pelmora::devices::central::bluez
