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
    }
    return "Unknown";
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
    return "Disconnected";
}

}  // namespace pelmora::devices
