#include "devices/advertised_kinds.hpp"

#include "devices/device_matching.hpp"

namespace pelmora::devices {

DeviceKind AdvertisedKinds::heard(const std::string& id,
                                  const std::vector<central::Uuid>& services) {
    if (auto it = settled_.find(id); it != settled_.end()) return it->second;
    const DeviceKind kind = classify_device(services);
    if (kind != DeviceKind::Unknown) settled_.emplace(id, kind);
    return kind;
}

void AdvertisedKinds::connecting(const std::string& id,
                                 const std::vector<central::Uuid>& services) {
    settled_.try_emplace(id, classify_device(services));
}

}  // namespace pelmora::devices
