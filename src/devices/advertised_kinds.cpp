/*
 * Settles a device's kind and roles once per id, so services that show up later can't change them.
 * heard stores the first known kind, connecting stores whatever holds at that moment, and roles
 * reads the stored entry or derives the roles afresh without storing them.
 */
#include "devices/advertised_kinds.hpp"

#include "devices/device_matching.hpp"

namespace pelmora::devices {

DeviceKind AdvertisedKinds::heard(const std::string& id,
                                  const std::vector<central::Uuid>& services) {
    if (auto it = settled_.find(id); it != settled_.end()) return it->second.kind;
    const DeviceKind kind = classify_device(services);
    if (kind != DeviceKind::Unknown)
        settled_.emplace(id, Settled{kind, advertised_roles(services)});
    return kind;
}

RoleSet AdvertisedKinds::roles(const std::string& id,
                               const std::vector<central::Uuid>& services) const {
    if (auto it = settled_.find(id); it != settled_.end()) return it->second.roles;
    return advertised_roles(services);
}

void AdvertisedKinds::connecting(const std::string& id,
                                 const std::vector<central::Uuid>& services) {
    // try_emplace leaves an existing entry alone, so connecting again with a longer service list
    // changes nothing.
    settled_.try_emplace(id, Settled{classify_device(services), advertised_roles(services)});
}

}  // namespace pelmora::devices
