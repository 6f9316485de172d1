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

// An equal id or an equal name is enough for a match, but empty strings do not count as equal.
// Names must agree over their whole length, so neither a longer nor a shorter one passes.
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
    // The cases carry no label, so a failure prints both names to show which row it was.
    for (const auto& c : cases) {
        EXPECT_EQ(device_matches(c.saved, c.scanned), c.expected)
            << c.saved.name << " / " << c.scanned.name;
    }
}

TEST(ClassifyDevice, EachServiceOffersItsRole) {
    using namespace gatt;
    // Walks the roles in the fixed order of kDeviceRoles, so the result does not depend on the
    // order of the services. Comparing the whole list also catches a role that should not be
    // there.
    const auto roles = [](std::vector<Uuid> services) {
        std::vector<DeviceRole> out;
        const RoleSet set = advertised_roles(services);
        for (DeviceRole r : kDeviceRoles) {
            if (set.has(r)) out.push_back(r);
        }
        return out;
    };
    using R = DeviceRole;
    EXPECT_EQ(roles({u(kFitnessMachineService), u(kCyclingPowerService)}),
              (std::vector<R>{R::Trainer, R::PowerMeter}));
    EXPECT_EQ(roles({u(kCyclingPowerService), u(kCyclingSpeedCadenceService)}),
              (std::vector<R>{R::PowerMeter, R::CadenceSensor}));
    EXPECT_EQ(roles({u(kHeartRateService)}), (std::vector<R>{R::HeartRate}));
    // A service outside the four known ones adds no role, and the set stays empty.
    EXPECT_EQ(roles({u(0x180F)}), (std::vector<R>{}));
    // A device without any of our services may be tried in every role.
    EXPECT_EQ(offered_roles(ScannedDevice{"X", "X", DeviceKind::Unknown, {}}).bits, 0x0F);
    // Which saved role a scanned device may be, by what it advertises.
    const ScannedDevice meter{"P", "P", DeviceKind::PowerMeter,
                              advertised_roles({u(kCyclingPowerService)})};
    EXPECT_TRUE(could_serve(R::PowerMeter, meter));
    EXPECT_FALSE(could_serve(R::Trainer, meter));
    // Cycling power data can carry crank counts, yet advertising that service alone does not
    // qualify a device as a cadence sensor.
    EXPECT_FALSE(could_serve(R::CadenceSensor, meter));
    const ScannedDevice trainer{
        "T", "T", DeviceKind::Trainer,
        advertised_roles({u(kFitnessMachineService), u(kCyclingPowerService)})};
    EXPECT_TRUE(could_serve(R::Trainer, trainer));
    // One device can fill several roles: its kind is Trainer, but the advertised power service
    // decides here.
    EXPECT_TRUE(could_serve(R::PowerMeter, trainer));
    EXPECT_FALSE(could_serve(R::HeartRate, trainer));
}

// Roles can overlap, but a device has just one kind, so the services need a ranking. Heart rate
// beats fitness machine, which in turn beats cycling power. In the first check heart rate comes
// second in the list and still wins, so the ranking does not follow the order advertised.
TEST(ClassifyDevice, HeartRateWinsOverTrainerServices) {
    using namespace gatt;
    EXPECT_EQ(classify_device({u(kFitnessMachineService), u(kHeartRateService)}),
              DeviceKind::HeartRate);
    EXPECT_EQ(classify_device({u(kCyclingPowerService)}), DeviceKind::PowerMeter);
    EXPECT_EQ(classify_device({u(kCyclingSpeedCadenceService)}), DeviceKind::CadenceSensor);
    EXPECT_EQ(classify_device({u(kFitnessMachineService), u(kCyclingPowerService)}),
              DeviceKind::Trainer);
    EXPECT_EQ(classify_device({u(0x180F)}), DeviceKind::Unknown);
    EXPECT_EQ(classify_device({}), DeviceKind::Unknown);
    // The filter holds the same four services that lead to a role. The vectors are compared in
    // order, so rearranging the filter fails this check too.
    EXPECT_EQ(scan_filter_services(),
              (std::vector<Uuid>{u(kFitnessMachineService), u(kCyclingPowerService),
                                 u(kCyclingSpeedCadenceService), u(kHeartRateService)}));
}

}  // namespace
}  // namespace pelmora::devices
