// A remembered Bluetooth peripheral: what the configuration keeps to reconnect it later, one
// per role at most.
#pragma once

#include "core/device_role.hpp"

#include <array>
#include <optional>
#include <string>

namespace pelmora::core {

struct SavedDevice {
    std::string id;
    std::string name;

    bool operator==(const SavedDevice&) const = default;
};

// The saved device of each role.
struct SavedDevices {
    std::array<std::optional<SavedDevice>, kDeviceRoles.size()> by_role{};

    std::optional<SavedDevice>& operator[](DeviceRole role) { return by_role[role_index(role)]; }
    const std::optional<SavedDevice>& operator[](DeviceRole role) const {
        return by_role[role_index(role)];
    }
    bool empty() const {
        for (const auto& d : by_role)
            if (d) return false;
        return true;
    }
    bool operator==(const SavedDevices&) const = default;
};

}  // namespace pelmora::core
