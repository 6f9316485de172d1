// Runs the device manager on the simulated central inside the test thread: nothing moves
// until `settle` polls the io_context, and simulated time moves only through `advance`.
#pragma once

#include "devices/ble_manager.hpp"
#include "devices/central/sim/sim_central.hpp"

#include <string>
#include <vector>

namespace pelmora::devices::testing {

// One line per event, e.g. "TrainerStatus(Connecting)", for readable sequence checks.
std::string describe(const BleEvent& event);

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

    asio::io_context& io() { return io_; }

  private:
    asio::io_context io_;
    std::shared_ptr<central::sim::SimCentral> central_;
    CommandSender commands_;
    EventReceiver events_;
};

}  // namespace pelmora::devices::testing
