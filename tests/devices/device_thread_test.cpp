#include "devices/device_thread.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::devices {
namespace {

TEST(DeviceThread, SpawnRunsTheSimulatedBackend) {
    auto [cmd_tx, cmd_rx] = core::channel<BleCommand>();
    auto [event_tx, event_rx] = core::channel<BleEvent>();
    ASSERT_EQ(spawn_device_manager(std::move(cmd_rx), event_tx, "sim"), std::nullopt);
    cmd_tx.send(command::StartScan{});
    // Wait (bounded) for the thread to answer; no timing is asserted.
    std::vector<std::string> seen;
    for (int i = 0; i < 500 && seen.size() < 6; ++i) {
        while (auto e = event_rx.try_recv()) seen.push_back(testing::describe(*e));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program's simulated backend has the power meter and cadence sensor too.
    EXPECT_THAT(
        seen,
        ::testing::ElementsAre(
            "AdapterReady", "ScanStarted", testing::kSimTrainerFound, testing::kSimHeartRateFound,
            "DeviceDiscovered(5E:1A:00:00:00:03, Torvel Sim Power, PowerMeter)",
            "DeviceDiscovered(5E:1A:00:00:00:04, Torvel Sim Cadence, CadenceSensor)"));
}

}  // namespace
}  // namespace pelmora::devices
