/*
 * Keeps the last known state of BlueZ's objects in tables keyed by object path. apply() merges
 * whole objects and partial changes alike, and remove() and clear() drop entries. The queries join
 * the tables through the paths that objects hold: characteristic to service, service to device,
 * device to adapter. A link can name an object that is not in its table, so the GATT queries check
 * before following it.
 */
#include "devices/central/bluez/object_tree.hpp"

#include <algorithm>

namespace pelmora::devices::central::bluez {

// An absent field keeps its old value: a change with only connected set leaves name and uuids as
// they were. Indexing creates the entry when the path is new.
void ObjectTree::apply(const ObjectUpdate& u) {
    if (u.adapter) {
        auto& address = adapters_[u.path];
        if (u.adapter->address) address = *u.adapter->address;
    }
    if (u.device) {
        auto& d = devices_[u.path];
        const auto& p = *u.device;
        if (p.adapter) d.adapter = *p.adapter;
        if (p.address) d.address = *p.address;
        if (p.name) d.name = *p.name;
        if (p.uuids) d.uuids = *p.uuids;
        if (p.connected) d.connected = *p.connected;
        if (p.services_resolved) d.services_resolved = *p.services_resolved;
    }
    if (u.service) {
        auto& s = services_[u.path];
        if (u.service->uuid) s.uuid = *u.service->uuid;
        if (u.service->device) s.device = *u.service->device;
    }
    // The value is not stored; the tree keeps only what identifies a characteristic and where it
    // belongs.
    if (u.characteristic) {
        auto& c = characteristics_[u.path];
        if (u.characteristic->uuid) c.uuid = *u.characteristic->uuid;
        if (u.characteristic->service) c.service = *u.characteristic->service;
    }
}

// Works by interface, not by subtree: removing a device leaves its services until they are named
// themselves. Erasing an unknown path does nothing.
void ObjectTree::remove(const std::string& path, const std::vector<std::string>& interfaces) {
    for (const auto& interface : interfaces) {
        if (interface == kAdapter1) adapters_.erase(path);
        if (interface == kDevice1) devices_.erase(path);
        if (interface == kGattService1) services_.erase(path);
        if (interface == kGattCharacteristic1) characteristics_.erase(path);
    }
}

void ObjectTree::clear() {
    adapters_.clear();
    devices_.clear();
    services_.clear();
    characteristics_.clear();
}

std::vector<std::string> ObjectTree::adapters() const {
    std::vector<std::string> out;
    for (const auto& [path, address] : adapters_) out.push_back(path);
    return out;
}

// The result points into the table, so it must not be used after a remove() or clear(), which in a
// coroutine means not across a co_await.
const DeviceInfo* ObjectTree::device(const std::string& path) const {
    auto it = devices_.find(path);
    return it == devices_.end() ? nullptr : &it->second;
}

std::vector<std::string> ObjectTree::devices_of(const std::string& adapter) const {
    std::vector<std::string> out;
    for (const auto& [path, d] : devices_) {
        if (d.adapter == adapter) out.push_back(path);
    }
    return out;
}

// Both keys are needed, since two adapters can know the same device address.
std::optional<std::string> ObjectTree::device_path(const std::string& adapter,
                                                   const std::string& address) const {
    for (const auto& [path, d] : devices_) {
        if (d.adapter == adapter && d.address == address) return path;
    }
    return std::nullopt;
}

std::vector<GattEntry> ObjectTree::characteristics(const std::string& device) const {
    std::vector<GattEntry> out;
    for (const auto& [path, c] : characteristics_) {
        auto service = services_.find(c.service);
        // Skips a characteristic whose service is unknown as well as one that belongs to another
        // device.
        if (service == services_.end() || service->second.device != device) continue;
        out.push_back({path, c.uuid, service->second.uuid});
    }
    return out;
}

// Goes the opposite way to characteristics(): from a characteristic's path to its device's path
// and its own UUID, in that order. Empty when the characteristic or its service is unknown.
std::optional<std::pair<std::string, std::string>> ObjectTree::characteristic_owner(
    const std::string& path) const {
    auto c = characteristics_.find(path);
    if (c == characteristics_.end()) return std::nullopt;
    auto service = services_.find(c->second.service);
    if (service == services_.end()) return std::nullopt;
    return std::pair{service->second.device, c->second.uuid};
}

}  // namespace pelmora::devices::central::bluez
