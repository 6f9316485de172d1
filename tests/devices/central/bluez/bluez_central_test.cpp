// The BlueZ backend against python3-dbusmock's bluez5 template on a private bus: scan,
// discovery, connect, subscriptions, a notification, control-point writes and a link loss,
// driven through the device manager.
#include "devices/central/bluez/bluez_central.hpp"
#include "devices/ble_manager.hpp"
#include "support/devices/bluez_mock.hpp"
#include "support/devices/sim_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>

namespace pelmora::devices {
namespace {

using testing::BluezMock;
using testing::describe;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr const char* kTrainerAddress = "F0:0D:00:00:00:01";
constexpr const char* kKeyboardAddress = "F0:0D:00:00:00:0B";
constexpr const char* kTrainerFound = "DeviceDiscovered(F0:0D:00:00:00:01, Mock Trainer, Trainer)";
constexpr const char* kDevice1 = "org.bluez.Device1";

std::string full(const char* short_uuid) {
    return std::string("0000") + short_uuid + "-0000-1000-8000-00805f9b34fb";
}

// The manager on the BlueZ backend, in this thread.
class BluezRun {
  public:
    explicit BluezRun(core::MonotonicNow now = core::system_monotonic_now()) {
        auto [cmd_tx, cmd_rx] = core::channel<BleCommand>();
        auto [event_tx, event_rx] = core::channel<BleEvent>();
        commands_ = std::make_unique<CommandSender>(cmd_tx);
        events_ = std::make_unique<EventReceiver>(std::move(event_rx));
        asio::co_spawn(io_,
                       BleManager::run(BleManager(std::move(cmd_rx), event_tx, std::move(now)),
                                       central::bluez::make_bluez_central(io_.get_executor())),
                       asio::detached);
    }

    void send(BleCommand c) { commands_->send(std::move(c)); }

    // The next `count` events, running the loop until they have come (or a generous bound
    // passes; the test then fails on the events it got). Later events wait for the next call.
    std::vector<std::string> wait_for(std::size_t count) {
        run_until([&] { return pending_.size() >= count; });
        return take(std::min(count, pending_.size()));
    }

    // Every event up to and including the first one equal to `last`. Events come in the
    // order of BlueZ's signals, so anything that should not have been reported before a
    // later change shows up here.
    std::vector<std::string> until(const std::string& last) {
        run_until(
            [&] { return std::find(pending_.begin(), pending_.end(), last) != pending_.end(); });
        auto end = std::find(pending_.begin(), pending_.end(), last);
        return take(end == pending_.end() ? pending_.size() : end - pending_.begin() + 1);
    }

    // Runs the loop until the condition holds (bounded the same way).
    bool run_until(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < limit) {
            io_.restart();
            io_.run_for(std::chrono::milliseconds(10));
            while (auto e = events_->try_recv()) pending_.push_back(describe(*e));
        }
        return condition();
    }

  private:
    std::vector<std::string> take(std::size_t count) {
        std::vector<std::string> out(pending_.begin(), pending_.begin() + count);
        pending_.erase(pending_.begin(), pending_.begin() + count);
        return out;
    }

    asio::io_context io_;
    std::unique_ptr<CommandSender> commands_;
    std::unique_ptr<EventReceiver> events_;
    std::deque<std::string> pending_;
};

std::vector<std::vector<std::uint8_t>> written_bytes(BluezMock& mock, const std::string& path) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& args : mock.calls(path, "WriteValue"))
        out.push_back(args.at(0).get<std::vector<std::uint8_t>>());
    return out;
}

struct MockTrainer {
    std::string device;
    std::string bike_data;
    std::string control_point;
};

// A connectable trainer with Indoor Bike Data and the control point, listing `uuids` once
// its GATT tree is in place.
MockTrainer add_trainer(BluezMock& mock, const char* address, const char* name,
                        std::vector<std::string> uuids) {
    const std::string device = mock.add_device("hci0", address, name);
    mock.make_connectable(device);
    const std::string service = device + "/service0010";
    MockTrainer trainer{device, service + "/char0011", service + "/char0014"};
    mock.add_service(service, full("1826"), device);
    mock.add_characteristic(trainer.bike_data, full("2ad2"), service);
    mock.add_characteristic(trainer.control_point, full("2ad9"), service);
    mock.set_uuids(device, std::move(uuids));
    return trainer;
}

// The opening of the tests around a connected trainer: the mock with an adapter and a trainer
// that lists the Fitness Machine service; `connect` starts the manager and connects it.
struct ConnectedTrainer {
    static constexpr const char* kConnected = "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)";

    BluezMock mock;
    std::string adapter = mock.failure() ? std::string() : mock.add_adapter("hci0");
    MockTrainer trainer = mock.failure()
                              ? MockTrainer{}
                              : add_trainer(mock, kTrainerAddress, "Mock Trainer", {full("1826")});
    std::optional<BluezRun> run;

    ::testing::AssertionResult connect() {
        if (const auto failure = mock.failure()) return ::testing::AssertionFailure() << *failure;
        run.emplace();
        const auto ready = run->wait_for(1);
        if (ready != std::vector<std::string>{"AdapterReady"}) {
            return ::testing::AssertionFailure() << "no AdapterReady";
        }
        run->send(command::Connect{core::DeviceRole::Trainer, kTrainerAddress});
        const auto events = run->until(kConnected);
        if (events.empty() || events.back() != kConnected) {
            return ::testing::AssertionFailure() << "the trainer did not connect";
        }
        return ::testing::AssertionSuccess();
    }

    // BlueZ forgets the trainer's object (its cache cleared, or out of reach for long).
    void remove_trainer_object() {
        auto bus =
            sdbus::createSessionBusConnectionWithAddress(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
        sdbus::createProxy(*bus, "org.bluez", adapter)
            ->callMethod("RemoveDevice")
            .onInterface("org.bluez.Adapter1")
            .withArguments(sdbus::ObjectPath(trainer.device));
    }
};

void rename(BluezMock& mock, const std::string& device, const std::string& name) {
    mock.update(device, kDevice1, {{"Name", sdbus::Variant(name)}});
}

// A connected trainer's link drops and comes back by itself; then the rider lets it go.
void drop_then_let_go(BluezMock& mock, const MockTrainer& trainer, BluezRun& run) {
    mock.update(trainer.device, kDevice1, {{"Connected", sdbus::Variant(false)}});
    EXPECT_THAT(run.until("TrainerStatus(Connected)"),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)",
                            "TrainerStatus(Connected)"));
    run.until("TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)");
    run.send(command::Disconnect{core::DeviceRole::Trainer});
    EXPECT_THAT(run.wait_for(1), ElementsAre("TrainerStatus(Disconnected)"));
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
    // BlueZ knows the trainer already (another program's scan found it) but has not heard its
    // services yet; its GATT tree is in place before they are heard.
    const MockTrainer trainer = add_trainer(mock, kTrainerAddress, "Mock Trainer", {});
    const std::string& device = trainer.device;
    const std::string& bike_data = trainer.bike_data;
    const std::string& control_point = trainer.control_point;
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

    // Our scan hears the trainer's services.
    mock.set_uuids(device, {full("1826")});
    EXPECT_THAT(run.until(kTrainerFound), ElementsAre(kTrainerFound));

    run.send(command::Connect{core::DeviceRole::Trainer, kTrainerAddress});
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

    // The link drops: reported, and the trainer is connected again at once and brought back
    // to the ride: control, start, and the target.
    mock.update(device, kDevice1, {{"Connected", sdbus::Variant(false)}});
    EXPECT_THAT(run.until("TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)",
                            "TrainerStatus(Connected)",
                            "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"));
    EXPECT_EQ(mock.calls(device, "Connect").size(), 2u);
    EXPECT_THAT(
        written_bytes(mock, control_point),
        ElementsAre(std::vector<std::uint8_t>{0x00}, std::vector<std::uint8_t>{0x07},
                    std::vector<std::uint8_t>{0x05, 0xFA, 0x00}, std::vector<std::uint8_t>{0x00},
                    std::vector<std::uint8_t>{0x07}, std::vector<std::uint8_t>{0x05, 0xFA, 0x00}));

    // The rider's own disconnect: the notifications are stopped first, and nothing comes back.
    run.send(command::Disconnect{core::DeviceRole::Trainer});
    EXPECT_THAT(run.wait_for(1), ElementsAre("TrainerStatus(Disconnected)"));
    EXPECT_EQ(mock.calls(bike_data, "StopNotify").size(), 1u);
    EXPECT_EQ(mock.calls(control_point, "StopNotify").size(), 1u);
    EXPECT_EQ(mock.calls(device, "Disconnect").size(), 1u);
    run.run_until([] { return false; });  // ten quiet seconds
    EXPECT_EQ(mock.calls(device, "Connect").size(), 2u);
}

// BlueZ forgets a connected device (its cache cleared, say), or leaves the bus altogether:
// the link is as good as dropped.
TEST(BluezBackend, ARemovedDeviceOrAVanishedBluezIsADrop) {
    ConnectedTrainer t;
    ASSERT_TRUE(t.connect());
    auto& [mock, adapter, trainer, run_slot] = t;
    BluezRun& run = *run_slot;

    t.remove_trainer_object();
    EXPECT_THAT(run.wait_for(2),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
    // Heard again by the scan for it (its GATT objects never left the mock): connected.
    ASSERT_EQ(mock.add_device("hci0", kTrainerAddress, "Mock Trainer"), trainer.device);
    mock.make_connectable(trainer.device);
    mock.set_uuids(trainer.device, {full("1826")});
    EXPECT_THAT(run.until("TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"),
                ElementsAre("TrainerStatus(Connected)",
                            "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"));

    mock.stop_service();
    EXPECT_THAT(run.wait_for(2),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
}

// A trainer out of reach long enough that BlueZ removes its object: nothing can connect to it
// until it is heard again, so the manager runs a discovery of its own, connects the trainer
// as soon as it advertises, stops that discovery and brings the trainer back to the ride.
TEST(BluezReconnect, ARemovedTrainerIsHeardAgainByOurDiscoveryAndBackOnTarget) {
    ConnectedTrainer t;
    ASSERT_TRUE(t.connect());
    auto& [mock, adapter, trainer, run_slot] = t;
    BluezRun& run = *run_slot;
    run.send(command::SetTargetPower{250});
    ASSERT_TRUE(
        run.run_until([&] { return written_bytes(mock, trainer.control_point).size() == 3; }));
    EXPECT_TRUE(mock.calls(adapter, "StartDiscovery").empty());

    t.remove_trainer_object();
    EXPECT_THAT(run.wait_for(2),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
    EXPECT_TRUE(run.run_until([&] { return mock.calls(adapter, "StartDiscovery").size() == 1; }));
    EXPECT_TRUE(mock.calls(adapter, "StopDiscovery").empty());

    // It advertises again while our discovery runs.
    ASSERT_EQ(mock.add_device("hci0", kTrainerAddress, "Mock Trainer"), trainer.device);
    mock.make_connectable(trainer.device);
    mock.set_uuids(trainer.device, {full("1826")});
    // No scan was shown to the rider, and no list of devices.
    EXPECT_THAT(run.until("TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"),
                ElementsAre("TrainerStatus(Connected)",
                            "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"));
    EXPECT_EQ(mock.calls(adapter, "StopDiscovery").size(), 1u);
    EXPECT_EQ(mock.calls(adapter, "StartDiscovery").size(), 1u);
    EXPECT_EQ(mock.calls(trainer.device, "Connect").size(), 1u);  // on the new object
    EXPECT_THAT(
        written_bytes(mock, trainer.control_point),
        ElementsAre(std::vector<std::uint8_t>{0x00}, std::vector<std::uint8_t>{0x07},
                    std::vector<std::uint8_t>{0x05, 0xFA, 0x00}, std::vector<std::uint8_t>{0x00},
                    std::vector<std::uint8_t>{0x07}, std::vector<std::uint8_t>{0x05, 0xFA, 0x00}));
}

// The rider's own scan in Settings finds the trainer just as well, and is left running.
TEST(BluezReconnect, TheRidersScanIsNotStoppedWhenTheRemovedTrainerIsBack) {
    ConnectedTrainer t;
    ASSERT_TRUE(t.connect());
    auto& [mock, adapter, trainer, run_slot] = t;
    BluezRun& run = *run_slot;
    run.send(command::StartScan{});
    ASSERT_THAT(run.until("ScanStarted"), ElementsAre("ScanStarted"));

    t.remove_trainer_object();
    EXPECT_THAT(run.wait_for(2),
                ElementsAre("TrainerStatus(Disconnected)", "TrainerStatus(Connecting)"));
    mock.add_device("hci0", kTrainerAddress, "Mock Trainer");
    mock.make_connectable(trainer.device);
    mock.set_uuids(trainer.device, {full("1826")});
    const auto events = run.until("TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)");
    EXPECT_EQ(events.back(), "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)");
    EXPECT_THAT(events, ::testing::Contains(kTrainerFound));
    EXPECT_THAT(events, ::testing::Not(::testing::Contains("ScanStopped")));
    EXPECT_EQ(mock.calls(adapter, "StartDiscovery").size(), 1u);
    EXPECT_TRUE(mock.calls(adapter, "StopDiscovery").empty());

    run.send(command::StopScan{});
    EXPECT_THAT(run.until("ScanStopped").back(), "ScanStopped");
    EXPECT_EQ(mock.calls(adapter, "StopDiscovery").size(), 1u);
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

// Other programs scan too (the desktop's Bluetooth settings, say): BlueZ then updates every
// device it hears, whatever it offers, whether or not our scan runs.
TEST(BluezDiscovery, OnlyOurScanAndItsServicesAreListed) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    mock.add_adapter("hci0");
    BluezRun run;
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    // Another program's scan finds a trainer and a keyboard before ours runs.
    const std::string trainer = mock.add_device("hci0", kTrainerAddress, "Mock Trainer");
    mock.set_uuids(trainer, {full("1826")});
    const std::string keyboard = mock.add_device("hci0", kKeyboardAddress, "Desk Keyboard");
    mock.set_uuids(keyboard, {full("1812")});
    mock.advertise(trainer, -60);
    rename(mock, trainer, "Mock Trainer");
    mock.advertise(keyboard, -50);

    run.send(command::StartScan{});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ScanStarted"));
    // Ours runs: the keyboard offers none of our services; the trainer is listed each time
    // it is heard or renamed.
    mock.advertise(keyboard, -48);
    rename(mock, keyboard, "Desk Keyboard 2");
    mock.advertise(trainer, -58);
    EXPECT_THAT(run.until(kTrainerFound), ElementsAre(kTrainerFound));
    rename(mock, trainer, "Garage Trainer");
    EXPECT_THAT(run.wait_for(1),
                ElementsAre("DeviceDiscovered(F0:0D:00:00:00:01, Garage Trainer, Trainer)"));

    run.send(command::StopScan{});
    EXPECT_THAT(run.until("ScanStopped"), ElementsAre("ScanStopped"));
    // Ours has stopped; the other program's goes on.
    mock.advertise(trainer, -61);
    rename(mock, trainer, "Mock Trainer");
    mock.advertise(keyboard, -47);
    run.send(command::StartScan{});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ScanStarted"));
    mock.advertise(trainer, -57);
    EXPECT_THAT(run.until(kTrainerFound), ElementsAre(kTrainerFound));
}

// Some trainers advertise only a service of their maker's; a saved one is still found by
// its name while its reconnect runs, and connected.
TEST(BluezDiscovery, SavedDeviceOutsideTheServicesIsStillReconnected) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    mock.add_adapter("hci0");
    const std::string vendor = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
    const MockTrainer trainer = add_trainer(mock, kTrainerAddress, "Mock Trainer", {vendor});
    const std::vector<std::string> reconnected = {
        "DeviceDiscovered(F0:0D:00:00:00:01, Mock Trainer, Unknown)",
        "TrainerStatus(Connecting)",
        "TrainerStatus(Connected)",
        "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)",
        "ScanStopped",
        "Status(Saved devices connected)"};
    BluezRun run;
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    run.send(
        command::ReconnectSaved{{core::SavedDevice{"", "MOCK TRAINER"}, std::nullopt, {}, {}}});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ReconnectStarted", "ScanStarted"));
    mock.advertise(trainer.device, -60);
    EXPECT_THAT(run.until("Status(Saved devices connected)"), ElementsAreArray(reconnected));

    // Connected, BlueZ lists its GATT services, Heart Rate among them. The link drops and
    // comes back, the rider lets it go, and a later reconnect still takes it for what it
    // advertised.
    mock.set_uuids(trainer.device, {vendor, full("1826"), full("180d")});
    drop_then_let_go(mock, trainer, run);
    run.send(
        command::ReconnectSaved{{core::SavedDevice{"", "MOCK TRAINER"}, std::nullopt, {}, {}}});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ReconnectStarted", "ScanStarted"));
    mock.advertise(trainer.device, -61);
    EXPECT_THAT(run.until("Status(Saved devices connected)"), ElementsAreArray(reconnected));
}

// After a connection BlueZ lists every GATT service of the device among its UUIDs; a trainer
// that passes a heart rate through gains the Heart Rate service there, but it is still the
// trainer it advertised itself as.
TEST(BluezDiscovery, ServicesFoundOnConnectionDoNotChangeTheKind) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    mock.add_adapter("hci0");
    const MockTrainer trainer = add_trainer(mock, kTrainerAddress, "Mock Trainer", {full("1826")});
    const core::SavedDevice saved{kTrainerAddress, "Mock Trainer"};
    BluezRun run;
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    // The strap is not around, so the scan goes on after the trainer is back.
    run.send(command::ReconnectSaved{{saved, core::SavedDevice{"", "Absent Strap"}, {}, {}}});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ReconnectStarted", "ScanStarted"));
    mock.advertise(trainer.device, -60);
    EXPECT_THAT(run.until("TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"),
                ElementsAre(kTrainerFound, "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                            "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)"));
    mock.set_uuids(trainer.device, {full("1826"), full("180a"), full("180d")});
    EXPECT_THAT(run.wait_for(1), ElementsAre(kTrainerFound));

    // The link drops and comes back, the rider lets the trainer go; a later reconnect still
    // finds it.
    drop_then_let_go(mock, trainer, run);
    run.send(command::ReconnectSaved{{saved, std::nullopt, {}, {}}});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ReconnectStarted", "ScanStarted"));
    mock.advertise(trainer.device, -61);
    EXPECT_THAT(run.until("Status(Saved devices connected)"),
                ElementsAre(kTrainerFound, "TrainerStatus(Connecting)", "TrainerStatus(Connected)",
                            "TrainerConnected(F0:0D:00:00:00:01, Mock Trainer)", "ScanStopped",
                            "Status(Saved devices connected)"));
}

// A trainer in reach that refuses the link is heard several times a second; trying it on
// every advertisement would keep the device thread busy with it.
TEST(BluezDiscovery, AFailedReconnectWaitsTenSecondsNotForTheNextAdvertisement) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    mock.add_adapter("hci0");
    const MockTrainer trainer = add_trainer(mock, kTrainerAddress, "Mock Trainer", {full("1826")});
    override_method(trainer.device, kDevice1, "Connect", "",
                    refusal("org.bluez.Error.Failed", "Page Timeout"));
    auto now = std::make_shared<core::MonotonicClock::time_point>();
    BluezRun run([now] { return *now; });
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    run.send(
        command::ReconnectSaved{{core::SavedDevice{kTrainerAddress, ""}, std::nullopt, {}, {}}});
    EXPECT_THAT(run.until("ScanStarted"), ElementsAre("ReconnectStarted", "ScanStarted"));
    const std::string failed = "Error(org.bluez.Error.Failed: Page Timeout)";
    mock.advertise(trainer.device, -60);
    EXPECT_THAT(run.until(failed), ElementsAre(kTrainerFound, "TrainerStatus(Connecting)",
                                               "TrainerStatus(Disconnected)", failed));
    for (std::int16_t rssi : {-61, -59, -60}) {
        mock.advertise(trainer.device, rssi);
        EXPECT_THAT(run.until(kTrainerFound), ElementsAre(kTrainerFound));
    }
    EXPECT_EQ(mock.calls(trainer.device, "Connect").size(), 1u);

    *now += std::chrono::seconds(10);
    mock.advertise(trainer.device, -62);
    EXPECT_THAT(run.until(failed), ElementsAre(kTrainerFound, "TrainerStatus(Connecting)",
                                               "TrainerStatus(Disconnected)", failed));
    EXPECT_EQ(mock.calls(trainer.device, "Connect").size(), 2u);
}

}  // namespace
}  // namespace pelmora::devices

namespace pelmora::devices {
namespace {

// A crank power meter: Cycling Power only, no control point. It fails "As Trainer", pairs as
// the power meter, its measurements come through, and it comes back after a drop.
TEST(BluezPowerMeter, PairedNotifiedAndReconnected) {
    BluezMock mock;
    ASSERT_FALSE(mock.failure()) << *mock.failure();
    mock.add_adapter("hci0");
    const std::string device = mock.add_device("hci0", "F0:0D:00:00:00:0C", "Mock Crank");
    mock.make_connectable(device);
    const std::string service = device + "/service0020";
    const std::string measurement = service + "/char0021";
    mock.add_service(service, full("1818"), device);
    mock.add_characteristic(measurement, full("2a63"), service);
    BluezRun run;
    ASSERT_THAT(run.wait_for(1), ElementsAre("AdapterReady"));

    run.send(command::StartScan{});
    ASSERT_THAT(run.wait_for(1), ElementsAre("ScanStarted"));
    // Our scan hears it advertise Cycling Power.
    mock.set_uuids(device, {full("1818")});
    const std::string found = "DeviceDiscovered(F0:0D:00:00:00:0C, Mock Crank, PowerMeter)";
    EXPECT_THAT(run.until(found), ::testing::Contains(found));

    run.send(command::Connect{core::DeviceRole::Trainer, "F0:0D:00:00:00:0C"});
    EXPECT_THAT(
        run.until("Error(Characteristic 00002ad9-0000-1000-8000-00805f9b34fb not found)"),
        ElementsAre("TrainerStatus(Connecting)", "ScanStopped", "TrainerStatus(Disconnected)",
                    "Error(Characteristic 00002ad9-0000-1000-8000-00805f9b34fb not found)"));

    const std::string connected = "PowerMeterConnected(F0:0D:00:00:00:0C, Mock Crank)";
    run.send(command::Connect{core::DeviceRole::PowerMeter, "F0:0D:00:00:00:0C"});
    EXPECT_THAT(run.until(connected), ::testing::Contains(connected));
    EXPECT_GE(mock.calls(measurement, "StartNotify").size(), 1u);

    // 180 W, then 182 W one crank revolution (1024/1024 s) later: 60 rpm.
    mock.notify(measurement, {0x20, 0x00, 0xB4, 0x00, 0x05, 0x00, 0x00, 0x04});
    mock.notify(measurement, {0x20, 0x00, 0xB6, 0x00, 0x06, 0x00, 0x00, 0x08});
    EXPECT_THAT(run.wait_for(2), ElementsAre("PowerMeterData(180, -1)", "PowerMeterData(182, 60)"));

    // The link drops: the meter is connected again on its own, and still heard.
    mock.update(device, kDevice1, {{"Connected", sdbus::Variant(false)}});
    EXPECT_THAT(run.until(connected),
                ElementsAre("PowerMeterStatus(Disconnected)", "PowerMeterStatus(Connecting)",
                            "PowerMeterStatus(Connected)", connected));
    mock.notify(measurement, {0x00, 0x00, 0xC8, 0x00});
    EXPECT_THAT(run.wait_for(1), ElementsAre("PowerMeterData(200, -1)"));
}

}  // namespace
}  // namespace pelmora::devices
