/*
 * Gives the device enums their printable names and works out which roles a scanned device may be
 * offered.
 */
#include "devices/ble_messages.hpp"

namespace pelmora::devices {

std::string_view to_string(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Trainer:
            return "Trainer";
        case DeviceKind::HeartRate:
            return "HeartRate";
        case DeviceKind::Unknown:
            return "Unknown";
        case DeviceKind::PowerMeter:
            return "PowerMeter";
        case DeviceKind::CadenceSensor:
            return "CadenceSensor";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new kind lacks a case.
    return "Unknown";
}

RoleSet offered_roles(const ScannedDevice& device) {
    // Roles read from the services win over the kind, so a device with two roles set offers both.
    // Only an empty set falls back to the kind, which yields a single role, or every entry of
    // kDeviceRoles when the kind is Unknown.
    if (!device.roles.empty()) return device.roles;
    RoleSet out;
    switch (device.kind) {
        case DeviceKind::Trainer:
            out.add(DeviceRole::Trainer);
            break;
        case DeviceKind::HeartRate:
            out.add(DeviceRole::HeartRate);
            break;
        case DeviceKind::PowerMeter:
            out.add(DeviceRole::PowerMeter);
            break;
        case DeviceKind::CadenceSensor:
            out.add(DeviceRole::CadenceSensor);
            break;
        case DeviceKind::Unknown:
            for (DeviceRole role : kDeviceRoles) out.add(role);
            break;
    }
    return out;
}

std::string_view to_string(ConnectionState state) {
    switch (state) {
        case ConnectionState::Disconnected:
            return "Disconnected";
        case ConnectionState::Connecting:
            return "Connecting";
        case ConnectionState::Connected:
            return "Connected";
    }
    // As with the kinds, this covers values outside the enumerators.
    return "Disconnected";
}

}  // namespace pelmora::devices
