// What a connected device is used for. A role is a value: every role is connected,
// disconnected, shown and remembered by the same code. Each role holds at most one device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelmora::core {

enum class DeviceRole : std::uint8_t { Trainer, HeartRate, PowerMeter, CadenceSensor };

inline constexpr std::array<DeviceRole, 4> kDeviceRoles = {
    DeviceRole::Trainer, DeviceRole::HeartRate, DeviceRole::PowerMeter, DeviceRole::CadenceSensor};

constexpr std::size_t role_index(DeviceRole role) {
    return static_cast<std::size_t>(role);
}

// "trainer", "heart rate", "power meter", "cadence sensor": as the rider's messages name it.
std::string_view role_words(DeviceRole role);
// "Trainer", "Heart rate", "Power meter", "Cadence sensor".
std::string_view role_title(DeviceRole role);

}  // namespace pelmora::core
