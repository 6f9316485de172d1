// Which scanned device a saved one is, and what kind of device an advertisement shows.
#include "devices/device_matching.hpp"
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/short_uuid.hpp"

#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using central::Uuid;
using core::SavedDevice;
using testing::u;

TEST(DeviceMatches, Rules) {
    struct Case {
        SavedDevice saved;
        ScannedDevice scanned;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"AA", "Kickr"}, {"AA", "Other", DeviceKind::Trainer}, true},
        {{"AA", "Kickr"}, {"BB", "KICKR", DeviceKind::Trainer}, true},  // id differs, name matches
        {{"", "Torvel Sim Trainer"}, {"BB", "torvel SIM trainer", DeviceKind::Trainer}, true},
        {{"", "Kickr"}, {"BB", "Kickr2", DeviceKind::Trainer}, false},
        {{"", "Kickr"}, {"BB", "Kick", DeviceKind::Trainer}, false},
        {{"", ""}, {"", "", DeviceKind::Unknown}, false},  // neither id nor name
        {{"", ""}, {"BB", "Kickr", DeviceKind::Trainer}, false},
        {{"AA", ""}, {"aa", "", DeviceKind::Trainer}, false},  // ids compare byte for byte
        // Only ASCII letters fold: "É" and "é" differ.
        {{"", "Caf\u00c9"}, {"BB", "caf\u00e9", DeviceKind::Unknown}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device_matches(c.saved, c.scanned), c.expected)
            << c.saved.name << " / " << c.scanned.name;
    }
}

TEST(ClassifyDevice, HeartRateWinsOverTrainerServices) {
    using namespace gatt;
    EXPECT_EQ(classify_device({u(kFitnessMachineService), u(kHeartRateService)}),
              DeviceKind::HeartRate);
    EXPECT_EQ(classify_device({u(kCyclingPowerService)}), DeviceKind::Trainer);
    EXPECT_EQ(classify_device({u(kCyclingSpeedCadenceService)}), DeviceKind::Trainer);
    EXPECT_EQ(classify_device({u(0x180F)}), DeviceKind::Unknown);
    EXPECT_EQ(classify_device({}), DeviceKind::Unknown);
    EXPECT_EQ(scan_filter_services(),
              (std::vector<Uuid>{u(kFitnessMachineService), u(kCyclingPowerService),
                                 u(kCyclingSpeedCadenceService), u(kHeartRateService)}));
}

}  // namespace
}  // namespace pelmora::devices
