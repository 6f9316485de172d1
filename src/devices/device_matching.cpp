/*
 * Decides what a scanned peripheral is and which roles or saved entries it fits, from its
 * advertised services, id and name. classify_device picks a single kind, while advertised_roles
 * collects every role; could_serve draws on both views of a device. The functions keep no state.
 */
#include "devices/device_matching.hpp"

#include "devices/parsers/gatt_ids.hpp"

#include <algorithm>

namespace pelmora::devices {

namespace {

bool advertises(const std::vector<central::Uuid>& advertised, std::uint16_t service) {
    return std::find(advertised.begin(), advertised.end(), central::Uuid::from_u16(service)) !=
           advertised.end();
}

// Changes only A to Z, so bytes of non-ASCII names must match exactly.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ascii_iequals(const std::string& a, const std::string& b) {
    // Sizes are compared first because this form of std::equal would read past the end of a
    // shorter b.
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

// The order of the tests is the priority: a device advertising both Fitness Machine and Cycling
// Power is a Trainer, not a PowerMeter.
DeviceKind classify_device(const std::vector<central::Uuid>& advertised) {
    using namespace gatt;
    if (advertises(advertised, kHeartRateService)) return DeviceKind::HeartRate;
    if (advertises(advertised, kFitnessMachineService)) return DeviceKind::Trainer;
    if (advertises(advertised, kCyclingPowerService)) return DeviceKind::PowerMeter;
    if (advertises(advertised, kCyclingSpeedCadenceService)) return DeviceKind::CadenceSensor;
    return DeviceKind::Unknown;
}

RoleSet advertised_roles(const std::vector<central::Uuid>& advertised) {
    using namespace gatt;
    RoleSet out;
    if (advertises(advertised, kFitnessMachineService)) out.add(DeviceRole::Trainer);
    if (advertises(advertised, kHeartRateService)) out.add(DeviceRole::HeartRate);
    if (advertises(advertised, kCyclingPowerService)) out.add(DeviceRole::PowerMeter);
    if (advertises(advertised, kCyclingSpeedCadenceService)) out.add(DeviceRole::CadenceSensor);
    return out;
}

// Trainer and heart-rate roles need the matching kind. Power and cadence go by the offered roles
// instead, since a kind names just one service and would hide the others.
bool could_serve(DeviceRole role, const ScannedDevice& scanned) {
    if (scanned.kind == DeviceKind::Unknown) return true;
    switch (role) {
        case DeviceRole::Trainer:
            // A device that advertises Heart Rate is a monitor, whatever else it offers.
            return scanned.kind == DeviceKind::Trainer;
        case DeviceRole::HeartRate:
            return scanned.kind == DeviceKind::HeartRate;
        case DeviceRole::PowerMeter:
        case DeviceRole::CadenceSensor:
            break;
    }
    return offered_roles(scanned).has(role);
}

// A differing id does not rule a device out: the name is still tried. The empty checks keep an
// entry without a name from matching a nameless device.
bool device_matches(const core::SavedDevice& saved, const ScannedDevice& scanned) {
    if (!saved.id.empty() && saved.id == scanned.id) return true;
    return !saved.name.empty() && ascii_iequals(saved.name, scanned.name);
}

}  // namespace pelmora::devices
