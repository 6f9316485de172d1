// The BlueZ backend against python3-dbusmock's bluez5 template on a private bus: scan,
// discovery, connect, subscriptions, a notification, control-point writes and a link loss,
// driven through the device manager.
#include "devices/central/bluez/bluez_central.hpp"
#include "devices/ble_manager.hpp"
#include "support/devices/bluez_mock.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace pelmora::devices {
namespace {

using testing::BluezMock;
using testing::describe;
using ::testing::ElementsAre;

constexpr const char* kTrainerAddress = "F0:0D:00:00:00:01";

std::string full(const char* short_uuid) {
    return std::string("0000") + short_uuid + "-0000-1000-8000-00805f9b34fb";
}

// The manager on the BlueZ backend, in this thread.
class BluezRun {
  public:
    BluezRun() {
        auto [cmd_tx, cmd_rx] = core::channel<BleCommand>();
        auto [event_tx, event_rx] = core::channel<BleEvent>();
        commands_ = std::make_unique<CommandSender>(cmd_tx);
        events_ = std::make_unique<EventReceiver>(std::move(event_rx));
        asio::co_spawn(io_,
                       BleManager::run(BleManager(std::move(cmd_rx), event_tx),
                                       central::bluez::make_bluez_central(io_.get_executor())),
                       asio::detached);
    }

    void send(BleCommand c) { commands_->send(std::move(c)); }

    // Runs the loop until `count` events have been seen (or a generous bound passes; the
    // test then fails on the events it got).
    std::vector<std::string> wait_for(std::size_t count) {
        std::vector<std::string> seen;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.size() < count && std::chrono::steady_clock::now() < limit) {
            io_.restart();
            io_.run_for(std::chrono::milliseconds(10));
            while (auto e = events_->try_recv()) seen.push_back(describe(*e));
        }
        return seen;
    }

    // Runs the loop until the condition holds (bounded the same way).
    bool run_until(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < limit) {
            io_.restart();
            io_.run_for(std::chrono::milliseconds(10));
        }
        return condition();
    }

  private:
    asio::io_context io_;
    std::unique_ptr<CommandSender> commands_;
    std::unique_ptr<EventReceiver> events_;
};

std::vector<std::vector<std::uint8_t>> written_bytes(BluezMock& mock, const std::string& path) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& args : mock.calls(path, "WriteValue"))
        out.push_back(args.at(0).get<std::vector<std::uint8_t>>());
    return out;
}

// Replaces a method of one of the mock's objects with Python code that dbusmock runs.
void override_method(const std::string& path, const char* interface, const char* method,
                     const char* in_signature, const std::string& code) {
    auto bus = sdbus::createSessionBusConnectionWithAddress(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    sdbus::createProxy(*bus, "org.bluez", path)
        ->callMethod("AddMethod")
        .onInterface("org.freedesktop.DBus.Mock")
        .withArguments(interface, method, in_signature, "", code);
}

// Code that refuses the call with a D-Bus error, as BlueZ does.
std::string refusal(const char* name, const char* message) {
    return std::string("raise dbus.exceptions.DBusException('") + message + "', name='" + name +
           "')";
}

TEST(BluezBackend, UnreachableBusMakesTheAdapterUnavailable) {
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string restore = saved ? saved : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/torvel-test-bus", 1);
    BluezRun run;
    const auto events = run.wait_for(1);
    saved ? ::setenv("DBUS_SYSTEM_BUS_ADDRESS", restore.c_str(), 1)
          : ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_THAT(events[0], ::testing::StartsWith("AdapterUnavailable("));
    EXPECT_NE(events[0], "AdapterUnavailable(No Bluetooth adapter found)");
}

TEST(BluezBackend, NoAdapterIsReported) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    BluezRun run;
    EXPECT_THAT(run.wait_for(1), ElementsAre("AdapterUnavailable(No Bluetooth adapter found)"));
}

TEST(BluezBackend, ScanConnectNotifyAndWrite) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    const std::string adapter = mock.add_adapter("hci0");
    BluezRun run;
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    run.send(command::StartScan{});
    ASSERT_THAT(run.wait_for(1), ElementsAre("ScanStarted"));
    const auto filters = mock.calls(adapter, "SetDiscoveryFilter");
    ASSERT_EQ(filters.size(), 1u);
    const auto filter = filters[0].at(0).get<std::map<std::string, sdbus::Variant>>();
    EXPECT_EQ(filter.at("UUIDs").get<std::vector<std::string>>(),
              (std::vector<std::string>{full("1826"), full("1818"), full("1816"), full("180d")}));
    EXPECT_EQ(filter.at("Transport").get<std::string>(), "le");
    EXPECT_EQ(mock.calls(adapter, "StartDiscovery").size(), 1u);

    // A trainer appears; its GATT tree is in place before it advertises its services.
    const std::string device = mock.add_device("hci0", kTrainerAddress, "Mock Trainer");
    mock.make_connectable(device);
    const std::string service = device + "/service0010";
    const std::string bike_data = service + "/char0011";
    const std::string control_point = service + "/char0014";
    mock.add_service(service, full("1826"), device);
    mock.add_characteristic(bike_data, full("2ad2"), service);
    mock.add_characteristic(control_point, full("2ad9"), service);
    mock.update(device, "org.bluez.Device1",
                {{"UUIDs", sdbus::Variant(std::vector<std::string>{full("1826")})}});
    const auto found = run.wait_for(2);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back(), "DeviceDiscovered(F0:0D:00:00:00:01, Mock Trainer, Trainer)");

    run.send(command::ConnectTrainer{kTrainerAddress});
    EXPECT_THAT(run.wait_for(4),
                ElementsAre("TrainerStatus(Connecting)", "ScanStopped", "TrainerStatus(Connected)",
                            "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"));
    EXPECT_EQ(mock.calls(adapter, "StopDiscovery").size(), 1u);
    EXPECT_EQ(mock.calls(bike_data, "StartNotify").size(), 1u);
    EXPECT_EQ(mock.calls(control_point, "StartNotify").size(), 1u);
    // Request Control, then Start or Resume, each a write with response.
    EXPECT_THAT(written_bytes(mock, control_point),
                ElementsAre(std::vector<std::uint8_t>{0x00}, std::vector<std::uint8_t>{0x07}));
    const auto options = mock.calls(control_point, "WriteValue")
                             .at(0)
                             .at(1)
                             .get<std::map<std::string, sdbus::Variant>>();
    EXPECT_EQ(options.at("type").get<std::string>(), "request");

    mock.notify(bike_data, {0x54, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x10, 0x27, 0x00, 0xFA, 0x00});
    EXPECT_THAT(run.wait_for(1), ElementsAre("TrainerData(250, 90, 25, 10000)"));

    run.send(command::SetTargetPower{250});
    EXPECT_TRUE(run.run_until([&] { return written_bytes(mock, control_point).size() == 3; }));
    EXPECT_EQ(written_bytes(mock, control_point).back(),
              (std::vector<std::uint8_t>{0x05, 0xFA, 0x00}));

    // The link drops: reported, and the notification stream ends.
    mock.update(device, "org.bluez.Device1", {{"Connected", sdbus::Variant(false)}});
    EXPECT_THAT(run.wait_for(1), ElementsAre("TrainerStatus(Disconnected)"));
}

TEST(BluezBackend, ARefusedCallReportsBluezsErrorAsItIs) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    const std::string adapter = mock.add_adapter("hci0");
    override_method(adapter, "org.bluez.Adapter1", "SetDiscoveryFilter", "a{sv}",
                    refusal("org.bluez.Error.NotSupported", "Operation is not supported"));
    BluezRun run;
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    run.send(command::StartScan{});
    EXPECT_THAT(run.wait_for(1),
                ElementsAre("Error(org.bluez.Error.NotSupported: Operation is not supported)"));

    // Past the filter, discovery itself refused.
    override_method(adapter, "org.bluez.Adapter1", "SetDiscoveryFilter", "a{sv}", "");
    override_method(adapter, "org.bluez.Adapter1", "StartDiscovery", "",
                    refusal("org.bluez.Error.InProgress", "Operation already in progress"));
    run.send(command::StartScan{});
    EXPECT_THAT(run.wait_for(1),
                ElementsAre("Error(org.bluez.Error.InProgress: Operation already in progress)"));
}

}  // namespace
}  // namespace pelmora::devices
