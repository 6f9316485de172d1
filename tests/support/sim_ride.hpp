// The whole chain on one test clock: the application, the device manager and the simulated
// trainer and strap (and, when asked, the power meter and cadence sensor), connected from
// the start.
#pragma once

#include "support/app_harness.hpp"
#include "support/devices/sim_harness.hpp"

#include <chrono>

namespace pelmora::testing {

using namespace std::chrono_literals;

// The application's commands go to the device manager, its events come back, and the
// simulated world, the manager's clock and the application's clock move together.
class SimRide {
  public:
    struct Devices {
        bool power_meter = false;
        bool cadence_sensor = false;
        devices::central::sim::SimRiderPlan rider = {};
    };

    explicit SimRide(AppHarness& app) : SimRide(app, Devices{}) {}
    SimRide(AppHarness& app, Devices kit) : app_(app), sim_(options(kit)) {
        sim_.send(devices::command::StartScan{});
        sim_.send(devices::command::Connect{core::DeviceRole::Trainer,
                                            devices::central::sim::kSimTrainerId});
        sim_.send(devices::command::Connect{core::DeviceRole::HeartRate,
                                            devices::central::sim::kSimHeartRateId});
        if (kit.power_meter) {
            sim_.send(devices::command::Connect{core::DeviceRole::PowerMeter,
                                                devices::central::sim::kSimPowerMeterId});
        }
        if (kit.cadence_sensor) {
            sim_.send(devices::command::Connect{core::DeviceRole::CadenceSensor,
                                                devices::central::sim::kSimCadenceId});
        }
        step();
    }

    void step() {
        for (auto& c : app_.take_commands()) sim_.send(std::move(c));
        sim_.advance(250ms);
        for (auto& e : sim_.events()) app_.send(std::move(e));
        app_.advance(250ms);
        app_.frame();
    }

    void ride(std::chrono::milliseconds span) {
        for (auto done = 0ms; done < span; done += 250ms) step();
    }

    devices::central::sim::SimWorld& world() { return sim_.world(); }

  private:
    static devices::central::sim::SimOptions options(const Devices& kit) {
        auto o = devices::testing::SimHarness::quiet();
        o.sensors = kit.power_meter || kit.cadence_sensor;
        o.rider = kit.rider;
        return o;
    }

    AppHarness& app_;
    devices::testing::SimHarness sim_;
};

}  // namespace pelmora::testing
