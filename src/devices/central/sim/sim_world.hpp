// The simulated radio: the virtual peripherals, the scan, the central event streams and the
// clock that drives the virtual trainer and strap. Time only moves through `advance`, which
// the real-time ticker calls every 250 ms and tests call directly. Device thread only.
#pragma once

#include "devices/central/central.hpp"
#include "devices/central/sim/sim_device.hpp"
#include "devices/central/sim/sim_heart_rate_model.hpp"
#include "devices/central/sim/sim_rider.hpp"
#include "devices/central/sim/sim_trainer_model.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pelmora::devices::central::sim {

inline constexpr const char* kSimTrainerId = "5E:1A:00:00:00:01";
inline constexpr const char* kSimTrainerName = "Torvel Sim Trainer";
inline constexpr const char* kSimHeartRateId = "5E:1A:00:00:00:02";
inline constexpr const char* kSimHeartRateName = "Torvel Sim HR";
inline constexpr const char* kSimPowerMeterId = "5E:1A:00:00:00:03";
inline constexpr const char* kSimPowerMeterName = "Torvel Sim Power";
inline constexpr const char* kSimCadenceId = "5E:1A:00:00:00:04";
inline constexpr const char* kSimCadenceName = "Torvel Sim Cadence";
// The power meter reads this much of the trainer's power: a drivetrain's loss.
inline constexpr double kSimDrivetrainEfficiency = 0.95;

// Faults of the adapter itself; the texts are what the manager reports.
struct SimAdapterFaults {
    std::optional<std::string> scan_error;
    std::optional<std::string> events_error;
    std::optional<std::string> peripherals_error;
};

class SimWorld {
  public:
    SimWorld(asio::any_io_executor executor, std::uint32_t seed, bool with_default_devices);

    asio::any_io_executor executor() const { return executor_; }

    std::shared_ptr<SimDevice> add_device(SimDeviceInfo info);
    // The power meter "Torvel Sim Power" and the cadence sensor "Torvel Sim Cadence", which
    // read the virtual rider on the trainer.
    void add_sensor_devices();
    std::shared_ptr<SimDevice> device(const std::string& id) const;
    // Devices seen advertising since start (the ones a lookup finds).
    std::vector<std::shared_ptr<SimDevice>> known_devices() const;

    Done start_scan(const std::vector<Uuid>& services);
    Done stop_scan();
    bool scanning() const { return scanning_; }
    Stream<CentralEvent> subscribe_events();
    void emit(CentralEvent event);
    // The device is seen advertising: it becomes known and a discovery is reported.
    void announce(const std::string& id);
    // The radio loses the link to the device.
    void drop_link(const std::string& id);
    // The platform forgets the device, as BlueZ removes the object of one out of reach: its
    // link drops, and a lookup fails until it is seen advertising again.
    void forget(const std::string& id);
    // From `from` (simulated time since start) the device is out of reach for `length`: its
    // link drops then, and connects fail until the outage ends; a scan running then hears it
    // again. Outages of one device must
    // not overlap.
    void schedule_outage(const std::string& id, std::chrono::milliseconds from,
                         std::chrono::milliseconds length);
    // Something else takes control of the trainer: it says so in a Fitness Machine Status.
    void take_trainer_control();

    void advance(std::chrono::milliseconds elapsed);
    // Simulated time since start, moved only by `advance`.
    std::chrono::milliseconds now() const { return now_; }
    // Returns once simulated time has moved on by `span`.
    Task<void> wait_for(std::chrono::milliseconds span);

    SimTrainerModel& trainer() { return trainer_; }
    // The power the simulated power meter reported last.
    double meter_power_w() const { return meter_power_w_; }
    void set_rider(SimRiderPlan rider) { rider_ = rider; }
    SimHeartRateModel& heart_rate() { return heart_rate_; }

    SimAdapterFaults faults;

  private:
    struct Outage {
        std::string id;
        std::chrono::milliseconds from;
        std::chrono::milliseconds until;
        bool begun = false;
        bool over = false;
    };

    void add_default_devices();
    void tick();
    void tick_sensors(double seconds);
    void apply_outages();

    asio::any_io_executor executor_;
    std::vector<std::shared_ptr<SimDevice>> devices_;
    std::vector<std::string> known_;
    std::vector<std::weak_ptr<AsyncQueue<CentralEvent>>> event_streams_;
    bool scanning_ = false;
    SimTrainerModel trainer_;
    SimHeartRateModel heart_rate_;
    SimRiderPlan rider_;
    SimCrank meter_crank_;
    SimCrank sensor_crank_;
    std::mt19937 meter_noise_;
    double meter_power_w_ = 0;
    std::chrono::milliseconds pending_{0};
    std::uint64_t ticks_ = 0;
    std::chrono::milliseconds now_{0};
    std::vector<Outage> outages_;
    std::vector<std::weak_ptr<asio::steady_timer>> waits_;
};

}  // namespace pelmora::devices::central::sim
