// The kind of each device as it advertised itself before any connection of ours. Once
// connected, BlueZ adds every GATT service to the device's UUIDs: a trainer that passes a
// heart rate through would turn into a heart-rate monitor and no longer match the saved
// trainer. Device thread only.
#pragma once

#include "devices/ble_messages.hpp"
#include "devices/central/uuid.hpp"

#include <map>
#include <string>
#include <vector>

namespace pelmora::devices {

class AdvertisedKinds {
  public:
    // The device was heard offering `services`. Its kind is the first one other than Unknown
    // it was heard with, or the one it had when we connected it; until then what it offers
    // now (an advertisement may list its services only after the device first appears).
    DeviceKind heard(const std::string& id, const std::vector<central::Uuid>& services);
    // The roles of the services the device was heard with when its kind settled (or now).
    RoleSet roles(const std::string& id, const std::vector<central::Uuid>& services) const;

    // We are about to connect the device, which still offers only what it advertised: its
    // kind stays as it is now, Unknown included.
    void connecting(const std::string& id, const std::vector<central::Uuid>& services);

  private:
    struct Settled {
        DeviceKind kind;
        RoleSet roles;
    };
    std::map<std::string, Settled> settled_;
};

}  // namespace pelmora::devices
