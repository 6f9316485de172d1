// One virtual peripheral: what it advertises, the characteristics it exposes, its link state
// and the faults a test can give it. Device thread only.
#pragma once

#include "devices/central/central.hpp"
#include "devices/parsers/byte_reader.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pelmora::devices::central::sim {

struct SimDeviceInfo {
    std::string id;
    std::optional<std::string> name;  // advertised local name
    std::vector<Uuid> advertised;     // advertised service UUIDs
    std::vector<Characteristic> characteristics;
};

// Faults a test can switch on; the texts are what the link reports.
struct SimFaults {
    std::optional<std::string> refuse_connection;
    std::optional<std::string> discovery_error;
    std::optional<Uuid> subscribe_fails;
    std::optional<std::string> notifications_error;
    std::optional<std::string> write_error;
    // A connect that takes this long in simulated time before it is answered.
    std::optional<std::chrono::milliseconds> connect_delay;
};

struct SimWrite {
    Uuid characteristic;
    std::vector<std::uint8_t> bytes;
};

class SimDevice {
  public:
    explicit SimDevice(SimDeviceInfo info) : info_(std::move(info)) {}

    const SimDeviceInfo& info() const { return info_; }
    bool connected() const { return connected_; }
    bool subscribed(const Uuid& uuid) const { return subscribed_.contains(uuid); }
    const std::vector<SimWrite>& writes() const { return writes_; }

    Done connect();
    Done discover_services();
    std::vector<Characteristic> characteristics() const;
    Done subscribe(const Uuid& uuid);
    Result<std::vector<std::uint8_t>> read(const Uuid& uuid) const;
    Done write(const Uuid& uuid, std::vector<std::uint8_t> bytes);
    Result<Stream<Notification>> open_notifications(asio::any_io_executor executor);
    // Ends the link (a disconnect, or the radio losing it): every notification stream ends.
    void end_link();

    // Sends a notification; it reaches the streams only while connected and subscribed.
    void notify(const Uuid& uuid, std::vector<std::uint8_t> value);

    // Out of the radio's reach: connects fail until it is back.
    bool out_of_range = false;
    // When each connect was asked for, in simulated time since start.
    std::vector<std::chrono::milliseconds> connect_calls;

    SimFaults faults;
    // The values of the characteristics that can be read (the trainer's ranges).
    std::map<Uuid, std::vector<std::uint8_t>> read_values;
    // How the device reacts to a write (the trainer answers control-point messages).
    std::function<void(const Uuid&, Bytes)> on_write;
    // Called as each link is made (a measurement's starting point).
    std::function<void()> on_connected;

  private:
    SimDeviceInfo info_;
    bool connected_ = false;
    bool resolved_ = false;
    std::set<Uuid> subscribed_;
    std::vector<std::weak_ptr<AsyncQueue<Notification>>> streams_;
    std::vector<SimWrite> writes_;
};

}  // namespace pelmora::devices::central::sim
