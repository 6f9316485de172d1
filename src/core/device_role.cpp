/*
 * Maps each role to fixed English text, once in lower case and once capitalised.
 */
#include "core/device_role.hpp"

namespace pelmora::core {

std::string_view role_words(DeviceRole role) {
    switch (role) {
        case DeviceRole::Trainer:
            return "trainer";
        case DeviceRole::HeartRate:
            return "heart rate";
        case DeviceRole::PowerMeter:
            return "power meter";
        // The last role shares the return after the switch, so a value outside the enum still
        // yields text. Having no default label lets compilers warn when a new role is not handled.
        case DeviceRole::CadenceSensor:
            break;
    }
    return "cadence sensor";
}

std::string_view role_title(DeviceRole role) {
    switch (role) {
        case DeviceRole::Trainer:
            return "Trainer";
        case DeviceRole::HeartRate:
            return "Heart rate";
        case DeviceRole::PowerMeter:
            return "Power meter";
        case DeviceRole::CadenceSensor:
            break;
    }
    return "Cadence sensor";
}

}  // namespace pelmora::core
