// A device keeps the kind it advertised itself as, whatever BlueZ lists once we connect it.
#include "devices/advertised_kinds.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/short_uuid.hpp"

#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using namespace gatt;
using testing::u;

TEST(AdvertisedKinds, ServicesListedLaterDoNotChangeTheKind) {
    AdvertisedKinds kinds;
    EXPECT_EQ(kinds.heard("T", {u(kFitnessMachineService)}), DeviceKind::Trainer);
    // Connected (by us or another program): every GATT service is listed now.
    EXPECT_EQ(kinds.heard("T", {u(kFitnessMachineService), u(kHeartRateService)}),
              DeviceKind::Trainer);
    EXPECT_EQ(kinds.heard("T", {}), DeviceKind::Trainer);
    // Each device keeps its own.
    EXPECT_EQ(kinds.heard("H", {u(kHeartRateService), u(kCyclingPowerService)}),
              DeviceKind::HeartRate);
    EXPECT_EQ(kinds.heard("H", {u(kCyclingPowerService)}), DeviceKind::HeartRate);
}

TEST(AdvertisedKinds, ADeviceFirstHeardWithoutOurServicesTakesThemWhenItListsThem) {
    AdvertisedKinds kinds;
    // BlueZ may announce a device before its advertised services are in.
    EXPECT_EQ(kinds.heard("T", {}), DeviceKind::Unknown);
    EXPECT_EQ(kinds.heard("T", {u(kCyclingSpeedCadenceService)}), DeviceKind::CadenceSensor);
    EXPECT_EQ(kinds.heard("T", {u(kCyclingSpeedCadenceService), u(kHeartRateService)}),
              DeviceKind::CadenceSensor);
}

TEST(AdvertisedKinds, AConnectionOfOursFixesTheKindItHadThen) {
    AdvertisedKinds kinds;
    const central::Uuid vendor = *central::Uuid::parse("6e400001-b5a3-f393-e0a9-e50e24dcca9e");
    EXPECT_EQ(kinds.heard("V", {vendor}), DeviceKind::Unknown);
    kinds.connecting("V", {vendor});
    EXPECT_EQ(kinds.heard("V", {vendor, u(kFitnessMachineService), u(kHeartRateService)}),
              DeviceKind::Unknown);
    // Never heard before we connected it: what it offered then.
    kinds.connecting("P", {u(kCyclingPowerService)});
    EXPECT_EQ(kinds.heard("P", {u(kCyclingPowerService), u(kHeartRateService)}),
              DeviceKind::PowerMeter);
    EXPECT_TRUE(kinds.roles("P", {u(kHeartRateService)}).has(DeviceRole::PowerMeter));
    EXPECT_FALSE(kinds.roles("P", {u(kHeartRateService)}).has(DeviceRole::HeartRate));
    // A kind already known stays.
    kinds.connecting("V", {u(kHeartRateService)});
    EXPECT_EQ(kinds.heard("V", {}), DeviceKind::Unknown);
}

}  // namespace
}  // namespace pelmora::devices
