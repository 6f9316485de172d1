// A remembered Bluetooth peripheral: what the configuration keeps to reconnect it later.
#pragma once

#include <string>

namespace pelmora::core {

struct SavedDevice {
    std::string id;
    std::string name;

    bool operator==(const SavedDevice&) const = default;
};

}  // namespace pelmora::core
