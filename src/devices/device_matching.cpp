#include "devices/device_matching.hpp"

#include "devices/parsers/gatt_ids.hpp"

#include <algorithm>

namespace pelmora::devices {

namespace {

bool advertises(const std::vector<central::Uuid>& advertised, std::uint16_t service) {
    return std::find(advertised.begin(), advertised.end(), central::Uuid::from_u16(service)) !=
           advertised.end();
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ascii_iequals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace

std::vector<central::Uuid> scan_filter_services() {
    using namespace gatt;
    return {central::Uuid::from_u16(kFitnessMachineService),
            central::Uuid::from_u16(kCyclingPowerService),
            central::Uuid::from_u16(kCyclingSpeedCadenceService),
            central::Uuid::from_u16(kHeartRateService)};
}

DeviceKind classify_device(const std::vector<central::Uuid>& advertised) {
    using namespace gatt;
    if (advertises(advertised, kHeartRateService)) return DeviceKind::HeartRate;
    if (advertises(advertised, kFitnessMachineService) ||
        advertises(advertised, kCyclingPowerService) ||
        advertises(advertised, kCyclingSpeedCadenceService)) {
        return DeviceKind::Trainer;
    }
    return DeviceKind::Unknown;
}

bool device_matches(const core::SavedDevice& saved, const ScannedDevice& scanned) {
    if (!saved.id.empty() && saved.id == scanned.id) return true;
    return !saved.name.empty() && ascii_iequals(saved.name, scanned.name);
}

}  // namespace pelmora::devices
