/*
 * Runs a private D-Bus daemon and a dbusmock process that plays BlueZ, then steers that mock
 * through D-Bus calls. The constructor starts the daemon, reads its address from a pipe, exports
 * it as the system bus address, starts the mock and waits until it owns its name. A start that
 * fails leaves a text in failure_ instead of throwing a D-Bus error, so check it before calling
 * anything else. The other methods build adapters, devices and GATT objects, change their
 * properties, or read back recorded calls, over one shared connection.
 */
#include "support/devices/bluez_mock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace pelmora::devices::testing {

namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kPython = "/usr/bin/python3";

using Method = sdbus::Struct<std::string, std::string, std::string, std::string>;

// Starts a program; its standard output goes to `out_fd` (or /dev/null when -1).
pid_t launch(const std::vector<std::string>& argv, int out_fd, bool quiet_errors = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet_errors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (out_fd >= 0) {
        // The copy made by dup2 is the program's standard output, so what it prints arrives at the
        // pipe's reader.
        posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> args;
    // posix_spawnp wants non-const pointers. They point into argv, which outlives the call, and
    // the list must end with a null.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number rather than setting errno; any failure becomes -1,
    // which stop() ignores.
    return rc == 0 ? pid : -1;
}

void stop(pid_t pid) {
    // The guard matters: kill with 0 signals the caller's whole process group, and with -1 every
    // process it may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

BluezMock::BluezMock() {
    // Left empty when the variable was unset, so the destructor knows whether to restore it or
    // remove it.
    if (const char* a = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved_address_ = a;
    // Catching here lets the constructor finish, so the destructor still runs and stops whatever
    // was already started.
    try {
        start();
    } catch (const sdbus::Error& e) {
        failure_ = "D-Bus: " + e.getName() + ": " + e.getMessage();
    }
}

void BluezMock::start() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 &&
        std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
        failure_ = "dbus-daemon is missing: run scripts/setup.sh test (package dbus)";
        return;
    }
    // Asks the same interpreter that later runs the mock, since another Python may have other
    // modules.
    if (std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0) {
        failure_ = "python3-dbusmock is missing for /usr/bin/python3: run scripts/setup.sh test";
        return;
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        failure_ = "pipe failed";
        return;
    }
    // The daemon prints its address to descriptor 1, which launch() ties to the pipe. The parent
    // then closes its own write end, so a daemon that exits early ends the read loop instead of
    // blocking it.
    bus_pid_ =
        launch({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, pipe_fds[1], true);
    ::close(pipe_fds[1]);
    std::string address;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') address.push_back(c);
    ::close(pipe_fds[0]);
    if (bus_pid_ < 0 || address.empty()) {
        failure_ = "dbus-daemon did not start";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    // Must come after the setenv above: the mock inherits the environment and finds the private
    // bus through that variable.
    mock_pid_ = launch({kPython, "-m", "dbusmock", "--template", "bluez5"}, -1);
    connection_ = sdbus::createSessionBusConnectionWithAddress(address);
    auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // Polls up to 200 times with 50 ms between, about 10 seconds, because the mock claims its name
    // some time after its process starts.
    for (int i = 0; i < 200; ++i) {
        bool owned = false;
        bus->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments("org.bluez")
            .storeResultsTo(owned);
        if (owned) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    failure_ = "the bluez5 mock did not appear on the private bus";
}

BluezMock::~BluezMock() {
    // The connection goes first, while its bus still runs, then the mock, then the daemon that
    // carries both.
    connection_.reset();
    stop(mock_pid_);
    stop(bus_pid_);
    if (saved_address_) {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_address_->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

void BluezMock::stop_service() {
    stop(mock_pid_);
    // Forgetting the pid keeps the destructor from signalling a number the system may have given
    // to another process.
    mock_pid_ = -1;
}

// Needs a start that succeeded: connection_ is null until start() has connected.
std::unique_ptr<sdbus::IProxy> BluezMock::proxy(const std::string& path) {
    return sdbus::createProxy(*connection_, "org.bluez", path);
}

// The mock picks the object path; the returned one is what add_device and calls on the adapter
// take.
std::string BluezMock::add_adapter(const std::string& name) {
    std::string path;
    proxy("/")
        ->callMethod("AddAdapter")
        .onInterface("org.bluez.Mock")
        .withArguments(name, "torvel-test")
        .storeResultsTo(path);
    return path;
}

std::string BluezMock::add_device(const std::string& adapter, const std::string& address,
                                  const std::string& alias) {
    std::string path;
    proxy("/")
        ->callMethod("AddDevice")
        .onInterface("org.bluez.Mock")
        .withArguments(adapter, address, alias)
        .storeResultsTo(path);
    return path;
}

// Replaces both methods on the device with Python code that the mock runs at each call. Connect
// sets the two properties to True together, Disconnect to False, so a client sees services
// resolved as soon as it is connected.
void BluezMock::make_connectable(const std::string& device) {
    auto p = proxy(device);
    const std::string set =
        "self.UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(%s, "
        "variant_level=1), 'ServicesResolved': dbus.Boolean(%s, variant_level=1)})";
    auto code = [&](const char* value) {
        std::string s = set;
        // Each pass fills the first placeholder still left, so two passes fill both.
        for (int i = 0; i < 2; ++i) s.replace(s.find("%s"), 2, value);
        return s;
    };
    p->callMethod("AddMethod")
        .onInterface(kMockInterface)
        .withArguments("org.bluez.Device1", "Connect", "", "", code("True"));
    p->callMethod("AddMethod")
        .onInterface(kMockInterface)
        .withArguments("org.bluez.Device1", "Disconnect", "", "", code("False"));
}

void BluezMock::add_service(const std::string& path, const std::string& uuid,
                            const std::string& device) {
    // The Device property ties the service to its device; it must be an object path, not a plain
    // string.
    std::map<std::string, sdbus::Variant> props{
        {"UUID", sdbus::Variant(uuid)},
        {"Primary", sdbus::Variant(true)},
        {"Device", sdbus::Variant(sdbus::ObjectPath(device))}};
    proxy("/")
        ->callMethod("AddObject")
        .onInterface(kMockInterface)
        .withArguments(path, "org.bluez.GattService1", props, std::vector<Method>{});
}

void BluezMock::add_characteristic(const std::string& path, const std::string& uuid,
                                   const std::string& service) {
    std::map<std::string, sdbus::Variant> props{
        {"UUID", sdbus::Variant(uuid)},
        {"Service", sdbus::Variant(sdbus::ObjectPath(service))},
        {"Value", sdbus::Variant(std::vector<std::uint8_t>{})},
        {"Notifying", sdbus::Variant(false)},
        {"Flags", sdbus::Variant(std::vector<std::string>{"notify", "write", "indicate"})}};
    // Empty code makes these calls succeed without doing anything, yet the mock records them for
    // calls(). WriteValue takes a byte array and a dictionary of options.
    std::vector<Method> methods{Method{"StartNotify", "", "", ""}, Method{"StopNotify", "", "", ""},
                                Method{"WriteValue", "aya{sv}", "", ""}};
    proxy("/")
        ->callMethod("AddObject")
        .onInterface(kMockInterface)
        .withArguments(path, "org.bluez.GattCharacteristic1", props, methods);
}

// The mock stores the new values and emits PropertiesChanged, the signal through which a BlueZ
// client learns of changes.
void BluezMock::update(const std::string& path, const std::string& interface,
                       const std::map<std::string, sdbus::Variant>& properties) {
    proxy(path)
        ->callMethod("UpdateProperties")
        .onInterface(kMockInterface)
        .withArguments(interface, properties);
}

void BluezMock::notify(const std::string& characteristic, std::vector<std::uint8_t> value) {
    // BlueZ delivers a notification as a change of Value, so no separate signal is needed.
    update(characteristic, "org.bluez.GattCharacteristic1",
           {{"Value", sdbus::Variant(std::move(value))}});
}

void BluezMock::advertise(const std::string& device, std::int16_t rssi) {
    update(device, "org.bluez.Device1", {{"RSSI", sdbus::Variant(rssi)}});
}

void BluezMock::set_uuids(const std::string& device, std::vector<std::string> uuids) {
    update(device, "org.bluez.Device1", {{"UUIDs", sdbus::Variant(std::move(uuids))}});
}

std::vector<std::vector<sdbus::Variant>> BluezMock::calls(const std::string& path,
                                                          const std::string& method) {
    // Each record is a timestamp and the arguments; only the arguments are kept, in the order the
    // mock returns them.
    std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> recorded;
    proxy(path)
        ->callMethod("GetMethodCalls")
        .onInterface(kMockInterface)
        .withArguments(method)
        .storeResultsTo(recorded);
    std::vector<std::vector<sdbus::Variant>> out;
    for (const auto& call : recorded) out.push_back(std::get<1>(call));
    return out;
}

}  // namespace pelmora::devices::testing
