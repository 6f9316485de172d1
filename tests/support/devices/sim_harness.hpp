// Runs the device manager on the simulated central inside the test thread: nothing moves
// until `settle` polls the io_context, and simulated time (the world's and the manager's
// clock) moves only through `advance`.
#pragma once

#include "devices/ble_manager.hpp"
#include "devices/central/sim/sim_central.hpp"
#include "support/devices/manual_clock.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::devices::testing {

// One line per event, e.g. "TrainerStatus(Connecting)", for readable sequence checks.
std::string describe(const BleEvent& event);

// The capabilities the last TrainerConnected among `events` carried; none without one.
std::optional<TrainerCapabilities> connected_capabilities(const std::vector<BleEvent>& events);

// How the simulated devices' discoveries read.
inline const std::string kSimTrainerFound =
    "DeviceDiscovered(5E:1A:00:00:00:01, Torvel Sim Trainer, Trainer)";
inline const std::string kSimHeartRateFound =
    "DeviceDiscovered(5E:1A:00:00:00:02, Torvel Sim HR, HeartRate)";

class SimHarness {
  public:
    explicit SimHarness(central::sim::SimOptions options = quiet());

    static central::sim::SimOptions quiet() {
        central::sim::SimOptions options;
        options.realtime = false;
        return options;
    }

    central::sim::SimWorld& world() { return central_->world(); }
    void send(BleCommand command) { commands_.send(std::move(command)); }
    // Runs every ready handler until nothing is left to do.
    void settle();
    // Moves simulated time on in 250 ms steps, settling after each.
    void advance(std::chrono::milliseconds elapsed);
    // Settles, then takes every event sent since the last call.
    std::vector<BleEvent> events();
    std::vector<std::string> described();
    // The events sent so far, without running anything (safe inside a device callback).
    std::vector<BleEvent> take_sent_events();
    // Scans and connects the simulated trainer, or heart-rate monitor, and takes the events
    // that gave: the start of a test about a connected device.
    void connect_sim_trainer();
    void connect_sim_heart_rate();

    asio::io_context& io() { return io_; }
    // The manager's time: moved with the world's by `advance`.
    ManualClock& clock() { return *clock_; }

  private:
    asio::io_context io_;
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<central::sim::SimCentral> central_;
    CommandSender commands_;
    EventReceiver events_;
};

// The bytes written to `device`, one entry per write, from its `first` write on.
std::vector<std::vector<std::uint8_t>> writes_from(const central::sim::SimDevice& device,
                                                   std::size_t first);

// Something that goes wrong in a device, planted before a connection attempt.
using DeviceFault = std::function<void(central::sim::SimDevice&)>;

// A connection attempt spoilt by one fault, and the events it should give.
struct FaultCase {
    const char* what;
    DeviceFault fault;
    std::vector<std::string> expected;
};

// On a fresh harness: plants `fault` in the device `id`, lets the device be discovered,
// then sends `connect`; the events of the attempt, described.
std::vector<std::string> attempt_with_fault(const std::string& id, const BleCommand& connect,
                                            const DeviceFault& fault);

}  // namespace pelmora::devices::testing
