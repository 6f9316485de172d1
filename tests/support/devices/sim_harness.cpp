/*
 * Runs a device manager against a simulated central on one io_context and turns the events it
 * emits into strings that tests can compare. Commands enter through one channel and events leave
 * through another; the manager makes progress only while the context is polled, so sending a
 * command changes nothing until the next settle. Advancing moves the manager's clock and the
 * simulated world by the same steps. The free functions build on this: one replays a connection
 * attempt with a planted fault, the others pick data out of events or device writes.
 */
#include "support/devices/sim_harness.hpp"

#include <fmt/format.h>

namespace pelmora::devices::testing {

namespace {

// The role as the descriptions have always named it: "TrainerStatus(…)", "HeartRateConnected(…)".
const char* role_name(DeviceRole role) {
    switch (role) {
        case DeviceRole::Trainer:
            return "Trainer";
        case DeviceRole::HeartRate:
            return "HeartRate";
        case DeviceRole::PowerMeter:
            return "PowerMeter";
        case DeviceRole::CadenceSensor:
            break;
    }
    // The last role leaves the switch by `break`, so the function returns on every path.
    return "CadenceSensor";
}

// `std::visit` needs a matching overload for each alternative of the event variant, so a new event
// type has to be given its line here before this compiles.
struct Describe {
    std::string operator()(const event::AdapterReady&) const { return "AdapterReady"; }
    std::string operator()(const event::AdapterUnavailable& e) const {
        return "AdapterUnavailable(" + e.message + ")";
    }
    std::string operator()(const event::ScanStarted&) const { return "ScanStarted"; }
    std::string operator()(const event::ScanStopped&) const { return "ScanStopped"; }
    std::string operator()(const event::DeviceDiscovered& e) const {
        return fmt::format("DeviceDiscovered({}, {}, {})", e.device.id, e.device.name,
                           to_string(e.device.kind));
    }
    std::string operator()(const event::RoleStatus& e) const {
        return fmt::format("{}Status({})", role_name(e.role), to_string(e.state));
    }
    std::string operator()(const event::TrainerData& e) const {
        return fmt::format("TrainerData({}, {}, {}, {})", e.power_w, e.cadence_rpm, e.speed_kmh,
                           e.distance_m);
    }
    std::string operator()(const event::HeartRateReading& e) const {
        return fmt::format("HeartRateReading({})", e.bpm);
    }
    std::string operator()(const event::Status& e) const { return "Status(" + e.message + ")"; }
    std::string operator()(const event::RoleConnected& e) const {
        return std::string(role_name(e.role)) + "Connected(" + e.id + ", " + e.name + ")";
    }
    std::string operator()(const event::ReconnectStarted&) const { return "ReconnectStarted"; }
    std::string operator()(const event::Error& e) const { return "Error(" + e.message + ")"; }
    std::string operator()(const event::PowerMeterData& e) const {
        // A reading the sensor did not send prints as -1: power 200 without a cadence reads
        // "PowerMeterData(200, -1)".
        return fmt::format("PowerMeterData({}, {})", e.power_w.value_or(-1),
                           e.cadence_rpm.value_or(-1));
    }
    std::string operator()(const event::CadenceData& e) const {
        return fmt::format("CadenceData({})", e.cadence_rpm);
    }
};

}  // namespace

std::string describe(const BleEvent& event) {
    return std::visit(Describe{}, event);
}

// `io_` is declared first because the clock and the central take its executor. The two channel
// members start with ends of throwaway channels; the body then makes the real pair and keeps the
// ends that face the manager. The manager is only queued here and first runs when a settle polls
// the context.
SimHarness::SimHarness(central::sim::SimOptions options)
    : clock_(std::make_shared<ManualClock>(io_.get_executor())),
      central_(std::make_shared<central::sim::SimCentral>(io_.get_executor(), options)),
      commands_(core::channel<BleCommand>().first),
      events_(core::channel<BleEvent>().second) {
    auto [cmd_tx, cmd_rx] = core::channel<BleCommand>();
    auto [event_tx, event_rx] = core::channel<BleEvent>();
    commands_ = cmd_tx;
    events_ = std::move(event_rx);
    asio::co_spawn(io_, BleManager::run(BleManager(std::move(cmd_rx), event_tx, clock_), central_),
                   asio::detached);
}

void SimHarness::settle() {
    // A poll that runs out of work leaves the context stopped, and a stopped context runs nothing,
    // so each settle has to restart it first.
    io_.restart();
    while (io_.poll() > 0) {
    }
}

void SimHarness::advance(std::chrono::milliseconds elapsed) {
    // Commands already sent are handled at the old time, so waits they begin are counted from
    // before the move.
    settle();
    // Time moves in whole steps, so a span is rounded up: 600 ms takes three steps and moves 750
    // ms. Zero only settles.
    for (auto done = std::chrono::milliseconds(0); done < elapsed;
         done += std::chrono::milliseconds(250)) {
        // Waits cancelled here resume in the settle below, by which time the world has moved the
        // same 250 ms.
        clock_->advance(std::chrono::milliseconds(250));
        world().advance(std::chrono::milliseconds(250));
        settle();
    }
}

std::vector<BleEvent> SimHarness::events() {
    settle();
    return take_sent_events();
}

std::vector<BleEvent> SimHarness::take_sent_events() {
    std::vector<BleEvent> out;
    while (auto e = events_.try_recv()) out.push_back(std::move(*e));
    return out;
}

std::vector<std::string> SimHarness::described() {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(describe(e));
    return out;
}

std::optional<TrainerCapabilities> connected_capabilities(const std::vector<BleEvent>& events) {
    std::optional<TrainerCapabilities> out;
    for (const auto& e : events) {
        const auto* c = std::get_if<event::RoleConnected>(&e);
        if (c && c->role == DeviceRole::Trainer) out = c->capabilities;
    }
    return out;
}

void SimHarness::connect_sim_trainer() {
    send(command::StartScan{});
    send(command::Connect{core::DeviceRole::Trainer, central::sim::kSimTrainerId});
    // Both commands are still queued at this point; this call runs them and drops the resulting
    // events, so the test's next read starts after the connection.
    events();
}

void SimHarness::connect_sim_heart_rate() {
    send(command::StartScan{});
    send(command::Connect{core::DeviceRole::HeartRate, central::sim::kSimHeartRateId});
    events();
}

std::vector<std::string> attempt_with_fault(const std::string& id, const BleCommand& connect,
                                            const DeviceFault& fault) {
    SimHarness h;
    // The id must name a device of the simulated world, as the result is dereferenced directly.
    // The fault goes in before the announcement, so it is in place when the manager hears of the
    // device.
    fault(*h.world().device(id));
    h.world().announce(id);
    // Drops the discovery events, so the result holds only what `connect` caused.
    h.events();
    h.send(connect);
    return h.described();
}

// `first` counts from zero: with three writes, 1 gives the second and third, and 3 gives an empty
// list. Passing the number of writes seen before an action yields just the writes that action
// made.
std::vector<std::vector<std::uint8_t>> writes_from(const central::sim::SimDevice& device,
                                                   std::size_t first) {
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = first; i < device.writes().size(); ++i)
        out.push_back(device.writes()[i].bytes);
    return out;
}

}  // namespace pelmora::devices::testing
