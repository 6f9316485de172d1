// Plain values decoded from BlueZ's object tree: what one object, or one change to it,
// says about the interfaces we use. Fields absent from a change are left empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::devices::central::bluez {

inline constexpr const char* kAdapter1 = "org.bluez.Adapter1";
inline constexpr const char* kDevice1 = "org.bluez.Device1";
inline constexpr const char* kGattService1 = "org.bluez.GattService1";
inline constexpr const char* kGattCharacteristic1 = "org.bluez.GattCharacteristic1";

struct AdapterPatch {
    std::optional<std::string> address;
};

struct DevicePatch {
    std::optional<std::string> adapter;  // object path
    std::optional<std::string> address;
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> uuids;
    std::optional<bool> connected;
    std::optional<bool> services_resolved;
    bool advertisement = false;  // RSSI or advertising data changed: the device was seen
};

struct ServicePatch {
    std::optional<std::string> uuid;
    std::optional<std::string> device;  // object path
};

struct CharacteristicPatch {
    std::optional<std::string> uuid;
    std::optional<std::string> service;  // object path
    std::optional<std::vector<std::uint8_t>> value;
};

struct ObjectUpdate {
    std::string path;
    std::optional<AdapterPatch> adapter;
    std::optional<DevicePatch> device;
    std::optional<ServicePatch> service;
    std::optional<CharacteristicPatch> characteristic;
};

}  // namespace pelmora::devices::central::bluez
