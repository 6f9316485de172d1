// The heart-rate link on the simulated central.
#include "devices/parsers/gatt_ids.hpp"
#include "support/devices/short_uuid.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using central::Uuid;
using central::sim::kSimHeartRateId;
using testing::attempt_with_fault;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::SimHarness;
using testing::u;

// Bit 0 of the first byte gives the width of the value: clear means one byte, set means two bytes
// with the low byte first. So 00 48 reads as 72, and 01 FA 00 as 250.
TEST(HeartRateLink, EightBitValuesBecomeReadings) {
    SimHarness h;
    h.send(command::StartScan{});
    h.send(command::Connect{core::DeviceRole::HeartRate, kSimHeartRateId});
    // A superset is enough because the scan adds events of its own. Reading the events also takes
    // them, which leaves only the readings for the exact check at the end.
    EXPECT_THAT(h.described(),
                ::testing::IsSupersetOf({"HeartRateStatus(Connected)",
                                         "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)"}));
    auto strap = h.world().device(kSimHeartRateId);
    const Uuid measurement = u(gatt::kHeartRateMeasurement);
    strap->notify(measurement, {0x00, 0x48});
    strap->notify(measurement, {0x00, 0x00});  // no skin contact
    strap->notify(measurement, {0x01, 0xFA, 0x00});
    // 0xFB is 251, one above the value just accepted, and gives no reading.
    strap->notify(measurement, {0x00, 0xFB});
    // 0x50 would be a believable 80 bpm, so its absence shows that another characteristic's bytes
    // are not taken for a heart rate.
    strap->notify(u(0x2A19), {0x00, 0x50});
    EXPECT_THAT(h.described(), ElementsAre("HeartRateReading(72)", "HeartRateReading(250)"));
}

TEST(HeartRateLink, MonitorWithoutMeasurementConnectsButNeverReads) {
    SimHarness h;
    const Uuid hrs = u(gatt::kHeartRateService);
    // The strap offers the heart rate service, but its last list is empty, so there is no
    // measurement characteristic to subscribe to.
    auto device = h.world().add_device({"HR:09", "Bare Strap", {hrs}, {}});
    h.world().announce("HR:09");
    // Discards what the announcement caused, so that the exact list below starts with the connect.
    h.events();
    h.send(command::Connect{core::DeviceRole::HeartRate, "HR:09"});
    EXPECT_THAT(h.described(),
                ElementsAre("HeartRateStatus(Connecting)", "HeartRateStatus(Connected)",
                            "HeartRateConnected(HR:09, Bare Strap)"));
    device->notify(u(gatt::kHeartRateMeasurement), {0x00, 0x48});
    EXPECT_THAT(h.described(), IsEmpty());
    EXPECT_TRUE(device->writes().empty());
}

TEST(HeartRateLink, Failures) {
    // The point of failure decides the final status. A failed subscription comes before Connected
    // is reported and ends in Disconnected, whereas a failed notification stream comes after it
    // and adds an error without a Disconnected.
    const std::vector<testing::FaultCase> cases = {
        {"subscribe",
         [](auto& d) { d.faults.subscribe_fails = u(gatt::kHeartRateMeasurement); },
         {"HeartRateStatus(Connecting)", "HeartRateStatus(Disconnected)",
          "Error(Subscribe 00002a37-0000-1000-8000-00805f9b34fb: Notify not permitted)"}},
        {"connect",
         [](auto& d) { d.faults.refuse_connection = "Page timeout"; },
         {"HeartRateStatus(Connecting)", "HeartRateStatus(Disconnected)", "Error(Page timeout)"}},
        {"notification stream",
         [](auto& d) { d.faults.notifications_error = "No stream"; },
         {"HeartRateStatus(Connecting)", "HeartRateStatus(Connected)",
          "HeartRateConnected(5E:1A:00:00:00:02, Torvel Sim HR)",
          "Error(HR notification stream failed)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(attempt_with_fault(kSimHeartRateId,
                                     command::Connect{core::DeviceRole::HeartRate, kSimHeartRateId},
                                     c.fault),
                  c.expected)
            << c.what;
    }
}

TEST(HeartRateLink, LinkDropIsReported) {
    SimHarness h;
    h.connect_sim_heart_rate();
    // Out of reach: the reconnect that follows cannot make it back yet.
    h.world().device(kSimHeartRateId)->out_of_range = true;
    // The strap must be out of range before this call. The first reconnect is tried at once, and
    // with the strap in reach it would add a Connected status to the list.
    h.world().drop_link(kSimHeartRateId);
    EXPECT_THAT(h.described(),
                ElementsAre("HeartRateStatus(Disconnected)", "HeartRateStatus(Connecting)"));
}

}  // namespace
}  // namespace pelmora::devices
