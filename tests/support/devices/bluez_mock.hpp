// A private D-Bus bus with python3-dbusmock's bluez5 template on it, for testing the BlueZ
// backend without a radio. Sets DBUS_SYSTEM_BUS_ADDRESS to the private bus while it lives;
// stops both processes by their pids at the end.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::devices::testing {

class BluezMock {
  public:
    BluezMock();
    ~BluezMock();
    BluezMock(const BluezMock&) = delete;
    BluezMock& operator=(const BluezMock&) = delete;

    // Why the mock could not be started, if it could not.
    const std::optional<std::string>& failure() const { return failure_; }

    std::string add_adapter(const std::string& name);
    std::string add_device(const std::string& adapter, const std::string& address,
                           const std::string& alias);
    // Connect and Disconnect that also update Connected and ServicesResolved.
    void make_connectable(const std::string& device);
    void add_service(const std::string& path, const std::string& uuid, const std::string& device);
    void add_characteristic(const std::string& path, const std::string& uuid,
                            const std::string& service);
    void update(const std::string& path, const std::string& interface,
                const std::map<std::string, sdbus::Variant>& properties);
    void notify(const std::string& characteristic, std::vector<std::uint8_t> value);
    // The device is heard advertising again: BlueZ updates its RSSI.
    void advertise(const std::string& device, std::int16_t rssi);
    // Full 128-bit UUID texts, as BlueZ lists them.
    void set_uuids(const std::string& device, std::vector<std::string> uuids);

    // BlueZ leaves the bus (its process ends); nothing of the mock works after this.
    void stop_service();

    // Arguments of each recorded call of a method on an object.
    std::vector<std::vector<sdbus::Variant>> calls(const std::string& path,
                                                   const std::string& method);

  private:
    std::unique_ptr<sdbus::IProxy> proxy(const std::string& path);
    void start();

    std::optional<std::string> failure_;
    pid_t bus_pid_ = -1;
    pid_t mock_pid_ = -1;
    std::optional<std::string> saved_address_;
    std::unique_ptr<sdbus::IConnection> connection_;
};

}  // namespace pelmora::devices::testing
